// uidriver: drives the launcher's windows from a script (the demo's screenshots), one step per start:
//   uidriver wait WINDOW [ms]     waits until the window is there (default 15000 ms); exit code 1 if not
//   uidriver command WINDOW ID    sends the window the command ID, as one of its buttons would
//   uidriver close WINDOW         closes the window, as its close box would
// WINDOW is "class:NAME" for the first visible top-level window of that class, else an exact caption.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
    std::wstring className;
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t text[512] = {};
    if (!search->className.empty()) {
        GetClassNameW(window, text, 512);
        if (search->className != text) return TRUE;
    } else {
        GetWindowTextW(window, text, 512);
        if (search->caption != text) return TRUE;
    }
    search->found = window;
    return FALSE;
}

HWND FindTop(const std::wstring& name) {
    Search search;
    if (name.rfind(L"class:", 0) == 0)
        search.className = name.substr(6);
    else
        search.caption = name;
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitFor(const std::wstring& name, DWORD limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    for (;;) {
        if (HWND window = FindTop(name)) return window;
        if (GetTickCount64() > deadline) return nullptr;
        Sleep(50);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count < 3) return 2;
    const std::wstring step = args[1];
    const std::wstring name = args[2];
    int result = 2;
    if (step == L"wait") {
        const DWORD limit = count > 3 ? static_cast<DWORD>(wcstoul(args[3], nullptr, 10)) : 15000;
        result = WaitFor(name, limit) != nullptr ? 0 : 1;
    } else if (step == L"command" && count > 3) {
        HWND window = WaitFor(name, 15000);
        result =
            window != nullptr && PostMessageW(window, WM_COMMAND, MAKEWPARAM(_wtoi(args[3]), BN_CLICKED), 0) ? 0 : 1;
    } else if (step == L"close") {
        HWND window = WaitFor(name, 15000);
        result = window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    LocalFree(args);
    return result;
}
