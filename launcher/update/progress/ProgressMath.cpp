#include "launcher/update/progress/ProgressMath.h"

#include <cstdio>

std::string KilobyteText(uint32_t bytes) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%1.1lf", static_cast<double>(bytes) / 1024.0);
    return text;
}

namespace {

// Seconds left at the average rate so far, truncated; a huge estimate (a tiny start of a big total)
// stays at the largest count instead of overflowing.
uint32_t RemainingSeconds(uint32_t done, uint32_t total, uint32_t elapsedMs) {
    const double seconds = (static_cast<double>(total) - static_cast<double>(done)) / done * elapsedMs / 1000.0;
    if (seconds <= 0.0) return 0;
    if (seconds >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(seconds);
}

}  // namespace

ByteProgress ComputeByteProgress(uint32_t done, uint32_t total, uint32_t elapsedMs) {
    ByteProgress progress;
    if (total == 0) return progress;
    progress.changes = true;
    progress.doneKilobytes = KilobyteText(done);
    progress.totalKilobytes = KilobyteText(total);

    const double position = static_cast<double>(done) * kByteProgressRange / total;
    if (position > kByteProgressRange) {
        progress.clearTime = true;
        progress.position = kByteProgressRange;
    } else {
        progress.position = static_cast<int>(position);
    }

    if (done != 0 && progress.position < kByteProgressRange) {
        const uint32_t seconds = RemainingSeconds(done, total, elapsedMs);
        progress.showTime = true;
        progress.minutes = seconds / 60;
        progress.seconds = seconds % 60;
    }
    return progress;
}

int StepPercentPosition(int current, int percent) {
    if (percent < 1 || percent > 99) return current;
    return current - current % 100 + percent;
}
