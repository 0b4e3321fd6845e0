// The system-wide performance counter and its frequency.
#include "tests/e2e/Clock.h"

#include <windows.h>

long long CounterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Turns the tick difference into milliseconds through the counter's frequency: 3,000,000 ticks at
// 10,000,000 per second give 300 ms.
double MsBetween(long long from, long long to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency.QuadPart);
}
