// The floor of the launch latency: what any launcher of this kind must do before its game runs, and
// nothing more. A GUI program on the system libraries the launcher itself loads at start (kernel32, user32,
// gdi32, advapi32) reads one registry value, creates one hidden top-most window as the launcher's marker
// window does, and starts the program its command line names, with the rest of the line as its arguments.
// With IVL3_MINIMAL_FOLLOW set it is also the floor of following the game: it waits for the program to end
// in 50 ms rounds that also wake on window messages, as the launcher's follow loop does, and nothing else.
//   bench_minimal_launcher.exe "C:\path\game.exe" [arguments]
// Exits 0 once the program is created (or, when following, has ended), 1 when it could not be created.
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kMarkerName[] = L"minimal_launcher_marker";

// A launcher finds its game through the registry; the value need not exist.
void ReadOneRegistryValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    RegQueryValueExW(key, L"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
}

void CreateMarkerWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kMarkerName;
    RegisterClassExW(&windowClass);
    CreateWindowExW(WS_EX_TOPMOST, kMarkerName, kMarkerName, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
}

// The program named first on the command line, quoted or not.
std::wstring FirstArgument(const wchar_t* line) {
    while (*line == L' ') ++line;
    std::wstring first;
    if (*line == L'"') {
        for (++line; *line != 0 && *line != L'"'; ++line) first += *line;
    } else {
        for (; *line != 0 && *line != L' '; ++line) first += *line;
    }
    return first;
}

// One wait per round, on the process, the 50 ms timeout and the thread's messages; messages are taken off the
// queue only when they woke the wait.
void FollowUntilEnded(HANDLE process) {
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, 50, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0 || result == WAIT_FAILED) return;
        if (result != WAIT_OBJECT_0 + 1) continue;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
    ReadOneRegistryValue();
    CreateMarkerWindow(instance);
    const std::wstring program = FirstArgument(arguments);
    std::wstring commandLine = arguments;  // CreateProcessW may write into it
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 1;
    CloseHandle(process.hThread);
    if (GetEnvironmentVariableW(L"IVL3_MINIMAL_FOLLOW", nullptr, 0) != 0) FollowUntilEnded(process.hProcess);
    CloseHandle(process.hProcess);
    return 0;
}
