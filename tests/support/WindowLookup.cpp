/*
 * Reads window texts and class names with calls that also work on windows of other processes. It
 * lists a process's visible dialog-class top-level windows by enumerating every top-level window
 * and filtering each one in a callback. PumpWaitingMessages lets this thread's own windows answer
 * messages that the program under test sends to them.
 */
#include "tests/support/WindowLookup.h"

std::wstring WindowText(HWND window) {
    if (window == nullptr) return {};
    wchar_t text[4096] = {};
    DWORD_PTR copied = 0;
    // A timeout: a window whose thread is busy must not hang the test.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    // WM_GETTEXT reports the characters copied without the terminator, and a count of 4096 or more
    // is treated as no text.
    return std::wstring(text, copied < 4096 ? copied : 0);
}

std::wstring ControlText(HWND dialog, int id) {
    return WindowText(GetDlgItem(dialog, id));
}

std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}

namespace {

struct DialogSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The cheap owner and visibility checks run before the class-name read, which is only needed
    // for windows that pass them.
    if ((search->processId == 0 || owner == search->processId) && IsWindowVisible(window) && ClassNameOf(window) == L"#32770")
        search->found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> VisibleDialogsOf(DWORD processId) {
    DialogSearch search{processId, {}};
    // EnumWindows visits only top-level windows, and the callback always returns TRUE, so the walk
    // covers all of them.
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void PumpWaitingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
