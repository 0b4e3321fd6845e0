// The runner of the scenarios: CreateProcessW, then a loop that keeps this thread's own windows alive,
// answers the program's message boxes and waits for its end.
#include "tests/e2e/ProgramRun.h"

#include "base/ScopedWin.h"

#include "tests/e2e/Clock.h"
#include "tests/support/WindowLookup.h"
#include "tests/support/TimeLimit.h"

#include <algorithm>
#include <cwchar>
#include <set>

namespace {

// Bounds how long each pass waits, so a new box is answered and the deadline and whileRunning are
// checked at most this long after the last pass.
constexpr DWORD kPollMs = 20;
constexpr int kMessageTextId = 0xFFFF;  // the static control that holds a message box's text

// A message box is a dialog with its text control; the program's own dialogs (the splash) have none.
std::vector<HWND> VisibleBoxesOf(DWORD processId) {
    std::vector<HWND> boxes;
    for (HWND dialog : VisibleDialogsOf(processId))
        if (GetDlgItem(dialog, kMessageTextId) != nullptr) boxes.push_back(dialog);
    return boxes;
}

void PressOk(HWND box) {
    HWND button = GetDlgItem(box, IDOK);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Records and answers each box of the program once with OK; a box that is gone may leave its handle to a
// later one.
class OkToEveryBox : public BoxResponder {
public:
    void Poll(DWORD processId, std::vector<SeenBox>& boxes) override {
        std::vector<HWND> visible = VisibleBoxesOf(processId);
        // Pruning to the boxes still on screen keeps answered_ small and means a handle is only
        // skipped while its box stays up.
        std::erase_if(answered_,
                      [&](HWND box) { return std::find(visible.begin(), visible.end(), box) == visible.end(); });
        for (HWND box : visible) {
            if (answered_.count(box) != 0) continue;
            // The caption and text are read before PressOk posts the click. The post does not
            // wait, so the box may be gone by the next poll.
            boxes.push_back({WindowText(box), WindowText(GetDlgItem(box, kMessageTextId))});
            answered_.insert(box);
            PressOk(box);
        }
    }

private:
    std::set<HWND> answered_;
};

// This process's environment with the given variables set or replaced, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* current = GetEnvironmentStringsW()) {
        // The block is a run of NUL-terminated "name=value" strings ended by an empty one; each is
        // copied as it stands, including entries that begin with '='.
        for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) entries.push_back(entry);
        FreeEnvironmentStringsW(current);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring prefix = name + L"=";
        // Names are compared without case, as Windows treats them. For example, a change ("Path",
        // "x") drops "PATH=..." and appends "Path=x" at the end.
        std::erase_if(entries, [&](const std::wstring& entry) {
            return entry.size() >= prefix.size() &&
                   CompareStringOrdinal(entry.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                        static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
        });
        entries.push_back(prefix + value);
    }
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    // Each entry keeps its own NUL and one more ends the block; with no entries the block is just
    // that final NUL.
    block += L'\0';
    return block;
}

}  // namespace

std::wstring CommandLineOf(const ProgramStart& start) {
    std::wstring line = L"\"" + start.program + L"\"";
    if (!start.arguments.empty()) line += L" " + start.arguments;
    return line;
}

ProgramOutcome RunProgram(const ProgramStart& start) {
    OkToEveryBox answerer;
    return RunProgram(start, answerer);
}

ProgramOutcome RunProgram(const ProgramStart& start, BoxResponder& responder) {
    ProgramOutcome outcome;
    std::wstring commandLine = CommandLineOf(start);
    std::wstring environment = EnvironmentBlock(start.environment);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    outcome.startCounter = CounterNow();
    // A null block lets the child inherit this process's environment unchanged;
    // CREATE_UNICODE_ENVIRONMENT is passed because the built block is wide.
    void* block = start.environment.empty() ? nullptr : environment.data();
    const wchar_t* folder = start.currentFolder.empty() ? nullptr : start.currentFolder.c_str();
    // The command line goes in as writable data because CreateProcessW may change its buffer.
    const BOOL created =
        start.userToken == nullptr
            ? CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_UNICODE_ENVIRONMENT, block, folder, &startup, &info)
            : CreateProcessAsUserW(start.userToken, start.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                   CREATE_UNICODE_ENVIRONMENT, block, folder, &startup, &info);
    if (!created) {
        outcome.startError = GetLastError();
        return outcome;
    }
    outcome.started = true;
    ScopedHandle process(info.hProcess);
    ScopedHandle thread(info.hThread);

    // The deadline starts after a successful start, so the time spent creating the process is not
    // counted against the limit.
    const ULONGLONG deadline = GetTickCount64() + ScaledLimit(start.timeLimitMs);
    for (;;) {
        HANDLE waited = process.get();
        DWORD wait = MsgWaitForMultipleObjects(1, &waited, FALSE, kPollMs, QS_ALLINPUT);
        // Pumping on every pass, also on the last one, keeps this thread's own windows responsive
        // while it waits.
        PumpWaitingMessages();
        // Only the process ending breaks here; input (WAIT_OBJECT_0 + 1) and timeouts go on to
        // polling.
        if (wait == WAIT_OBJECT_0) break;
        responder.Poll(info.dwProcessId, outcome.boxes);
        const bool goOn = !start.whileRunning || start.whileRunning(info.dwProcessId);
        const bool late = GetTickCount64() > deadline;
        // If whileRunning says stop at the deadline, the run counts as stopped, not timed out. The
        // exit code then reads 0xDEAD, or STILL_ACTIVE (259) if the 5 s wait runs out.
        if (!goOn || late) {
            TerminateProcess(process.get(), 0xDEAD);
            WaitForSingleObject(process.get(), 5000);
            outcome.stopped = !goOn;
            outcome.timedOut = goOn;
            break;
        }
    }
    outcome.endCounter = CounterNow();
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    outcome.exitCode = static_cast<int>(code);
    return outcome;
}
