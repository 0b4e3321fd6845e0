#pragma once
// How often and after what wait a download that lost its connection is tried again, and how long a
// transfer may stay silent before it counts as lost. Platform-free.
#include <cstdint>

// Retries of one file after a lost connection, each from where it stopped.
constexpr int kMaxRetries = 5;
// No byte for this long in the middle of a transfer: the connection counts as lost.
constexpr uint32_t kStallTimeoutMs = 30000;
// The first wait before a retry; every further one doubles it (1, 2, 4, 8, 16 s).
constexpr uint32_t kRetryBaseMs = 1000;

// The wait before retry number retry (1 for the first) with the given first wait.
uint32_t RetryDelayMs(int retry, uint32_t baseMs);

// A test may shorten the stall timeout and the first wait (environment values in milliseconds, see the
// README); a value that is missing, not a number or above the default keeps the default, so nothing
// can make the launcher wait longer or retry faster than every 100 ms.
uint32_t ShortenedStallTimeoutMs(const char* value);
uint32_t ShortenedRetryBaseMs(const char* value);
