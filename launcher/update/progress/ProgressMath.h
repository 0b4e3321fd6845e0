#pragma once
// The arithmetic behind the progress window's byte counters, bar and time estimate, and the step bar of
// the patch application. Platform-free.
#include <cstdint>
#include <string>

// The progress bar of the download runs from 0 to this.
constexpr int kByteProgressRange = 1000;

struct ByteProgress {
    bool changes = false;       // false for a total of 0: nothing on screen changes
    std::string doneKilobytes;  // "1.5": kilobytes with one decimal
    std::string totalKilobytes;
    int position = 0;        // bar position, 0 to kByteProgressRange
    bool clearTime = false;  // more bytes than the total: the time text is emptied
    bool showTime = false;   // a new estimate is shown
    uint32_t minutes = 0;
    uint32_t seconds = 0;  // 0 to 59
};

// done and total in bytes; elapsedMs since the window was created. The remaining time assumes the
// remaining bytes arrive at the average rate so far.
ByteProgress ComputeByteProgress(uint32_t done, uint32_t total, uint32_t elapsedMs);

// The bar position after a step's percentage: the current step's start (current rounded down to a
// hundred) plus percent, for 1 to 99; other percentages keep current.
int StepPercentPosition(int current, int percent);

// Kilobytes of a byte count with one decimal, as the counters show them.
std::string KilobyteText(uint32_t bytes);
