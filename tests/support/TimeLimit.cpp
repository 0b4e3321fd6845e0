/*
 * Scales a test's wait limit by a factor read once from IVL3_TEST_TIME_SCALE, and keeps the
 * product below INFINITE so a scaled wait still ends.
 */
#include "tests/support/TimeLimit.h"

#include <cwchar>

namespace {

DWORD TimeScale() {
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"IVL3_TEST_TIME_SCALE", text, 16);
    // Unset, longer than 15 characters, not a number, or outside 1 to 100: the scale is 1.
    if (length == 0 || length >= 16) return 1;
    const long scale = wcstol(text, nullptr, 10);
    return scale >= 1 && scale <= 100 ? static_cast<DWORD>(scale) : 1;
}

}  // namespace

DWORD ScaledLimit(DWORD limitMs) {
    static const DWORD scale = TimeScale();
    const ULONGLONG scaled = static_cast<ULONGLONG>(limitMs) * scale;
    // For example, 30000 ms at scale 4 gives 120000 ms.
    return scaled >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(scaled);
}
