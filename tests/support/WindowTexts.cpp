/*
 * Reads a window's or a dialog control's text with WM_GETTEXT under a 5-second hung-window
 * timeout, and reads a window's class name. An empty string stands for no window, no answer or a
 * failed call.
 */
#include "tests/support/WindowTexts.h"

std::wstring WindowText(HWND window) {
    if (window == nullptr) return {};
    wchar_t text[4096] = {};
    DWORD_PTR copied = 0;
    // A timeout: a window whose thread is busy must not hang the test.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                             &copied))
        return {};
    return std::wstring(text, copied < 4096 ? copied : 0);
}

std::wstring ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}
