// The update scenarios' runner: starts the launcher and answers the boxes of every launcher process.
#include "tests/e2e/UpdateRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "tests/e2e/Clock.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FileTree.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/TestRegistry.h"

namespace {

constexpr DWORD kPollMs = 20;
constexpr int kMessageTextId = 0xFFFF;  // the static control that holds a message box's text
constexpr wchar_t kLauncherAppDefaults[] = L"Software\\Wine\\AppDefaults\\IVL3EP1.exe";

// A kernel handle, closed when it goes out of scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::wstring PlainText(HWND window) {
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

struct BoxSearch {
    std::vector<std::pair<HWND, DWORD>> found;  // box and its process
};

// A message box of another process: a visible dialog with the text control.
BOOL CALLBACK CollectForeignBox(HWND window, LPARAM parameter) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (ClassNameOf(window) != kDialogClass || GetDlgItem(window, kMessageTextId) == nullptr) return TRUE;
    reinterpret_cast<BoxSearch*>(parameter)->found.emplace_back(window, owner);
    return TRUE;
}

void PumpOwnMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// This process's environment with the given variables set or replaced, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* current = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) entries.push_back(entry);
        FreeEnvironmentStringsW(current);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring prefix = name + L"=";
        std::erase_if(entries, [&](const std::wstring& entry) {
            return CompareStringOrdinal(entry.c_str(), static_cast<int>(std::min(entry.size(), prefix.size())),
                                        prefix.c_str(), static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
        });
        entries.push_back(prefix + value);
    }
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    block += L'\0';
    return block;
}

}  // namespace

int AnswerOkButNeverRestart(const SeenBox& box) {
    return box.text == TableText(L"english", "Launcher:SysRestart") ? IDCANCEL : IDOK;
}

void BoxDesk::Poll() {
    BoxSearch search;
    EnumWindows(CollectForeignBox, reinterpret_cast<LPARAM>(&search));
    std::erase_if(answered_, [&](HWND box) {
        return std::none_of(search.found.begin(), search.found.end(), [&](const auto& seen) { return seen.first == box; });
    });
    for (const auto& [box, processId] : search.found) {
        if (answered_.count(box) != 0) continue;
        answered_.insert(box);
        DeskBox seen{{PlainText(box), PlainText(GetDlgItem(box, kMessageTextId))}, processId, IDOK};
        seen.answer = answer_(seen.box);
        HWND button = GetDlgItem(box, seen.answer);
        seen.offered = button != nullptr;
        seen_.push_back(seen);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(seen.answer, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}

std::vector<std::wstring> BoxDesk::Texts() const {
    std::vector<std::wstring> texts;
    for (const DeskBox& seen : seen_) texts.push_back(seen.box.text);
    return texts;
}

ProgramOutcome RunWithDesk(const ProgramStart& start, BoxDesk& desk) {
    ProgramOutcome outcome;
    std::wstring commandLine = CommandLineOf(start);
    std::wstring environment = EnvironmentBlock(start.environment);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    outcome.startCounter = CounterNow();
    if (!CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        start.currentFolder.empty() ? nullptr : start.currentFolder.c_str(), &startup, &info))
        return outcome;
    outcome.started = true;
    OwnedHandle process(info.hProcess);
    OwnedHandle thread(info.hThread);

    const size_t firstBox = desk.Seen().size();
    const ULONGLONG deadline = GetTickCount64() + start.timeLimitMs;
    for (;;) {
        HANDLE waited = process.get();
        const DWORD wait = MsgWaitForMultipleObjects(1, &waited, FALSE, kPollMs, QS_ALLINPUT);
        PumpOwnMessages();
        if (wait == WAIT_OBJECT_0) break;
        desk.Poll();
        const bool goOn = !start.whileRunning || start.whileRunning(info.dwProcessId);
        const bool late = GetTickCount64() > deadline;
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
    for (size_t index = firstBox; index < desk.Seen().size(); ++index)
        if (desk.Seen()[index].processId == info.dwProcessId) outcome.boxes.push_back(desk.Seen()[index].box);
    return outcome;
}

void ExpectOnlyMessage(const ProgramOutcome& outcome, const std::wstring& caption, const std::wstring& text) {
    EXPECT_TRUE(outcome.started) << "the launcher could not be started";
    EXPECT_FALSE(outcome.timedOut) << "the launcher did not end and was killed";
    EXPECT_EQ(outcome.exitCode, 0);
    const bool onlyThat = outcome.boxes.size() == 1 && outcome.boxes[0].caption == caption &&
                          outcome.boxes[0].text == text;
    EXPECT_TRUE(onlyThat) << "expected only: " << caption << " / " << text;
    if (onlyThat) return;
    for (const SeenBox& box : outcome.boxes) ADD_FAILURE() << "message: " << box.caption << " / " << box.text;
}

ProgramStart UpdateStart(const FixtureInstallation& fixture, const std::wstring& arguments) {
    EXPECT_TRUE(MakeFolders(fixture.TempDir()));
    ProgramStart start = fixture.LauncherStart(arguments);
    start.environment.push_back({L"TMP", fixture.TempDir()});
    start.environment.push_back({L"TEMP", fixture.TempDir()});
    return start;
}

UpdateRun RunUpdate(const FixtureInstallation& fixture, const std::wstring& arguments, BoxDesk& desk,
                    std::function<bool(DWORD processId)> look) {
    UpdateRun run;
    ProgramStart start = UpdateStart(fixture, arguments);
    HWND closed = nullptr;
    start.whileRunning = [&](DWORD processId) {
        if (look && !look(processId)) return false;
        HWND menu = TopWindowOf(processId, kMenuClass);
        if (menu != nullptr && menu != closed) {
            run.menuShown = true;
            closed = menu;
            PostClose(menu);
        }
        return true;
    };
    run.outcome = RunWithDesk(start, desk);
    return run;
}

LauncherWindowsVersion::LauncherWindowsVersion(const wchar_t* version)
    : value_(std::make_unique<ScopedRegText>(HKEY_CURRENT_USER, kLauncherAppDefaults, L"Version", version)) {}

LauncherWindowsVersion::~LauncherWindowsVersion() = default;
