#pragma once
// The download's speed, smoothed so that the shown speed and time left do not jump with every burst: an
// exponential average of the rate between samples taken at least kRateSampleMs apart, which forgets a
// change in about kRateSmoothingMs. Bytes that go back (a file started over) start a new baseline.
// Platform-free.
#include <cstdint>

constexpr uint32_t kRateSampleMs = 500;
constexpr uint32_t kRateSmoothingMs = 3000;

class TransferRate {
public:
    // The byte count at a tick (milliseconds, wrapping like the system tick count).
    void Sample(uint64_t bytes, uint32_t nowMs);
    bool Known() const { return known_; }
    double BytesPerSecond() const { return rate_; }
    // Seconds until total at the smoothed rate, truncated; 0xFFFFFFFF when unknown or huge.
    uint32_t SecondsLeft(uint64_t done, uint64_t total) const;

private:
    bool started_ = false;
    bool known_ = false;
    uint64_t lastBytes_ = 0;
    uint32_t lastMs_ = 0;
    double rate_ = 0.0;
};
