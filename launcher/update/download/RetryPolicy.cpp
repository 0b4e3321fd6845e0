/*
 * Computes the retry waits and reads test overrides for the stall timeout and the first wait; each
 * override is capped at its default and raised to at least 100 ms.
 */
#include "launcher/update/download/RetryPolicy.h"

#include <cstdlib>

namespace {

constexpr uint32_t kShortestMs = 100;

uint32_t Shortened(const char* value, uint32_t standard) {
    if (value == nullptr || *value == '\0') return standard;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(value, &end, 10);
    // Trailing text (end not at the terminator) or a value above the default keeps the default;
    // "50" gives 100.
    if (*end != '\0' || ms > standard) return standard;
    return ms < kShortestMs ? kShortestMs : static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t RetryDelayMs(int retry, uint32_t baseMs) {
    if (retry < 1) retry = 1;
    if (retry > 16) retry = 16;
    return baseMs << (retry - 1);
}

uint32_t ShortenedStallTimeoutMs(const char* value) {
    return Shortened(value, kStallTimeoutMs);
}

uint32_t ShortenedRetryBaseMs(const char* value) {
    return Shortened(value, kRetryBaseMs);
}
