#include "launcher/update/progress/TransferRate.h"

#include <cmath>

void TransferRate::Sample(uint64_t bytes, uint32_t nowMs) {
    if (!started_ || bytes < lastBytes_) {
        started_ = true;
        lastBytes_ = bytes;
        lastMs_ = nowMs;
        return;
    }
    const uint32_t elapsed = nowMs - lastMs_;
    if (elapsed < kRateSampleMs) return;
    const double instant = static_cast<double>(bytes - lastBytes_) * 1000.0 / elapsed;
    if (!known_) {
        rate_ = instant;
        known_ = true;
    } else {
        const double weight = 1.0 - std::exp(-static_cast<double>(elapsed) / kRateSmoothingMs);
        rate_ += weight * (instant - rate_);
    }
    lastBytes_ = bytes;
    lastMs_ = nowMs;
}

uint32_t TransferRate::SecondsLeft(uint64_t done, uint64_t total) const {
    if (!known_ || rate_ <= 0.0) return 0xFFFFFFFFu;
    if (done >= total) return 0;
    const double seconds = static_cast<double>(total - done) / rate_;
    return seconds >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
}
