// fakegame: stands in for the game program that the launcher starts. It keeps the game's side of the
// contract with the launcher and does, at the times a test asks for, what a real game does:
//   - records how it was started: one UTF-8 line per start in the log file named by IVL3_GAME_LOG (else
//     the file beside itself named like itself plus ".log"):
//       start TAB generation TAB process id TAB counter TAB command line TAB current folder LF
//     and one line when it ends:
//       end TAB generation TAB process id TAB counter TAB exit code LF
//     counter is QueryPerformanceCounter, taken first thing, so the same clock as any observer's;
//   - owns a top-level window of the game's class (created hidden, so a test can see it brought forward);
//   - signals the event "LauncherCloseSplashscreen", announces process id 0, or restarts itself the way
//     the game does (a launcher with "-qvd_gl_nogenerate" and the game's own arguments, then it ends).
// Each start reads its settings from the environment, which the launcher passes on to its children.
// A setting NAME of generation g is the variable IVL3_GAME<g>_<NAME>; the first start is generation 0,
// and a restart hands generation g + 1 to its successor through IVL3_GAME_GENERATION, so a successor can
// behave differently from its predecessor:
//   SIGNAL_MS     signal the close event after this many milliseconds
//   ANNOUNCE0_MS  post the announcement with process id 0 after this many milliseconds
//   RESTART_MS    start the launcher named by IVL3_GAME_LAUNCHER and end, after this many milliseconds
//   RUN_MS        end after this many milliseconds (default: at once, or with the restart)
//   EXIT_CODE     the exit code, decimal (default 0)
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "base/GameInterface.h"
#include "DoubleLog.h"

using namespace double_log;

namespace {

std::wstring Environment(const std::wstring& name) {
    DWORD needed = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), needed);
    value.resize(length < needed ? length : 0);
    return value;
}

// A whole decimal number; fallback when the text is empty or holds anything else.
long long Number(const std::wstring& text, long long fallback) {
    if (text.empty()) return fallback;
    wchar_t* end = nullptr;
    long long value = std::wcstoll(text.c_str(), &end, 10);
    return (end != nullptr && *end == L'\0') ? value : fallback;
}

// The arguments after the program's own token, exactly as they stand on the command line.
std::wstring OwnArguments() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

class FakeGame {
public:
    FakeGame() : generation_(Number(Environment(L"IVL3_GAME_GENERATION"), 0)) {
        logPath_ = Environment(L"IVL3_GAME_LOG");
        if (logPath_.empty()) logPath_ = ModulePath() + L".log";
    }

    long long Setting(const wchar_t* name, long long fallback) const {
        return Number(Environment(L"IVL3_GAME" + std::to_wstring(generation_) + L"_" + name), fallback);
    }

    void RecordStart(long long counter) const {
        AppendLine(logPath_, "start\t" + Common(counter) + '\t' + ToUtf8(GetCommandLineW()) + '\t' +
                                 ToUtf8(CurrentFolder()) + '\n');
    }

    void RecordEnd(UINT exitCode) const {
        AppendLine(logPath_, "end\t" + Common(Counter()) + '\t' + std::to_string(exitCode) + '\n');
    }

    static long long Counter() {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }

    // The successor is the next generation; the launcher and then the successor inherit the variable.
    void Restart() const {
        const std::wstring launcher = Environment(L"IVL3_GAME_LAUNCHER");
        if (launcher.empty()) return;
        SetEnvironmentVariableW(L"IVL3_GAME_GENERATION", std::to_wstring(generation_ + 1).c_str());
        std::wstring commandLine = L"\"" + launcher + L"\" -qvd_gl_nogenerate";
        const std::wstring own = OwnArguments();
        if (!own.empty()) commandLine += L" " + own;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &info)) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }

private:
    std::string Common(long long counter) const {
        return std::to_string(generation_) + '\t' + std::to_string(GetCurrentProcessId()) + '\t' +
               std::to_string(counter);
    }

    long long generation_;
    std::wstring logPath_;
};

// Signals the launcher's event; made here when the launcher has not made it yet, of the launcher's own
// kind (auto-reset, not signalled), so that the launcher opens this one. The handle stays open until the
// game ends, so a signalled event is not lost before the launcher holds it.
void SignalCloseSplash(ScopedHandle& event) {
    if (event.get() == nullptr) event.reset(CreateEventW(nullptr, FALSE, FALSE, kCloseSplashEventName));
    if (event.get() != nullptr) SetEvent(event.get());
}

void AnnounceProcessIdZero() {
    const UINT message = RegisterWindowMessageW(kProcessAnnouncementMessage);
    PostMessageW(HWND_BROADCAST, message, 0, GetCurrentThreadId());
}

HWND CreateGameWindow() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kGameWindowClass;
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, kGameWindowClass, L"fake game", WS_OVERLAPPEDWINDOW, 20, 20, 320, 240, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

enum class Action { SignalCloseSplash, AnnounceZero, Restart, End };

struct Timed {
    long long dueMs;
    Action action;
};

// The actions the settings ask for, earliest first; the game ends with the first restart or end.
std::vector<Timed> Schedule(const FakeGame& game) {
    std::vector<Timed> plan;
    auto add = [&](const wchar_t* name, Action action) {
        const long long due = game.Setting(name, -1);
        if (due >= 0) plan.push_back({due, action});
    };
    add(L"SIGNAL_MS", Action::SignalCloseSplash);
    add(L"ANNOUNCE0_MS", Action::AnnounceZero);
    add(L"RESTART_MS", Action::Restart);
    // Without a run time the game ends at once, or with its restart.
    const long long restartMs = game.Setting(L"RESTART_MS", -1);
    plan.push_back({std::max(0LL, game.Setting(L"RUN_MS", std::max(0LL, restartMs))), Action::End});
    std::stable_sort(plan.begin(), plan.end(), [](const Timed& a, const Timed& b) { return a.dueMs < b.dueMs; });
    return plan;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Keeps the window answering (a launcher may show it and bring it forward) until the time is due.
void WaitUntil(ULONGLONG dueTick) {
    for (;;) {
        PumpMessages();
        const ULONGLONG now = GetTickCount64();
        if (now >= dueTick) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(dueTick - now), QS_ALLINPUT);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const long long startCounter = FakeGame::Counter();
    const ULONGLONG startTick = GetTickCount64();
    FakeGame game;
    game.RecordStart(startCounter);
    HWND window = CreateGameWindow();
    ScopedHandle closeEvent;

    for (const Timed& step : Schedule(game)) {
        WaitUntil(startTick + static_cast<ULONGLONG>(step.dueMs));
        if (step.action == Action::SignalCloseSplash) SignalCloseSplash(closeEvent);
        if (step.action == Action::AnnounceZero) AnnounceProcessIdZero();
        if (step.action == Action::Restart) game.Restart();
        if (step.action == Action::Restart || step.action == Action::End) break;
    }
    const UINT exitCode = static_cast<UINT>(game.Setting(L"EXIT_CODE", 0));
    if (window != nullptr) DestroyWindow(window);
    game.RecordEnd(exitCode);
    return static_cast<int>(exitCode);
}
