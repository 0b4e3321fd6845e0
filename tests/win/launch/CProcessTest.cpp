// Starting and following real child processes under Wine. Two kinds of child are used:
// - this very test program, started with "--child-exit <code>" or "--child-wait <event> <code>": it plays
//   that part before any test runs and ends with the code (after the named event is set, for the second);
// - the recording double, which logs the exact command line it was started with and its current folder to
//   "<its own path>.log", so the tests see what the system was asked to run.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "launcher/launch/CProcess.h"
#include "launcher/platform/Utf8.h"
#include "tests/support/BuildTree.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr DWORD kChildWaitLimitMs = 60000;  // a child that nobody releases still ends

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Started as a child by the tests below: play the part and end before the test framework starts.
bool PlayChildPartIfAsked() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) return false;
    const std::wstring part = count >= 2 ? args[1] : L"";
    if (part == L"--child-exit" && count >= 3) ExitProcess(static_cast<UINT>(_wtoi(args[2])));
    if (part == L"--child-wait" && count >= 4) {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, args[2]);
        if (event != nullptr) WaitForSingleObject(event, kChildWaitLimitMs);
        ExitProcess(static_cast<UINT>(_wtoi(args[3])));
    }
    LocalFree(args);
    return false;
}

const bool kPlayedChildPart = PlayChildPartIfAsked();

// The test program lives in <build>\tests\win, the recorder in <build>\tests\doubles.
std::wstring RecorderPath() {
    return ModuleFolder() + L"\\..\\doubles\\recorder.exe";
}

struct RecordedStart {
    std::wstring commandLine;
    std::wstring currentFolder;
};

// The recorder's one line, "<command line> TAB <current folder> LF", once it has ended.
std::optional<RecordedStart> ReadRecordedStart(const std::wstring& programPath) {
    const auto log = ReadFileBytes(programPath + L".log");
    if (!log || log->empty() || log->back() != '\n') return std::nullopt;
    const size_t tab = log->find('\t');
    if (tab == std::string::npos || log->find('\n') != log->size() - 1) return std::nullopt;
    return RecordedStart{Utf8ToUtf16(log->substr(0, tab)), Utf8ToUtf16(log->substr(tab + 1, log->size() - tab - 2))};
}

std::wstring CurrentFolderPath() {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

// A named manual-reset event that releases a waiting child; set at the end at the latest.
class ChildRelease {
public:
    explicit ChildRelease(const wchar_t* suffix)
        : name_(L"ivl3-cprocess-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + suffix),
          event_(CreateEventW(nullptr, TRUE, FALSE, name_.c_str())) {}
    ChildRelease(const ChildRelease&) = delete;
    ChildRelease& operator=(const ChildRelease&) = delete;
    ~ChildRelease() {
        if (event_ == nullptr) return;
        SetEvent(event_);
        CloseHandle(event_);
    }
    bool valid() const { return event_ != nullptr; }
    void Release() const { SetEvent(event_); }
    std::wstring Arguments(int exitCode) const { return L"--child-wait " + name_ + L" " + std::to_wstring(exitCode); }

private:
    std::wstring name_;
    HANDLE event_;
};

bool HandleIsOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// The folder of one test with a recorder at "<folder>\Program Files\Game Folder\game.exe" and a decoy
// recorder at "<folder>\Program.exe", the program a command line split at its first blank would name.
class ProgramWithBlanks {
public:
    ProgramWithBlanks() {
        ready_ = !folder_.Path().empty() && folder_.MakeFolder(L"Program Files\\Game Folder") &&
                 CopyFileW(RecorderPath().c_str(), Game().c_str(), FALSE) &&
                 CopyFileW(RecorderPath().c_str(), Decoy().c_str(), FALSE);
    }
    bool ready() const { return ready_; }
    std::wstring Game() const { return folder_.PathOf(L"Program Files\\Game Folder\\game.exe"); }
    std::wstring Missing() const { return folder_.PathOf(L"Program Files\\Game Folder\\missing.exe"); }
    std::wstring Decoy() const { return folder_.PathOf(L"Program.exe"); }
    bool DecoyStarted() const { return PathExists(Decoy() + L".log"); }

private:
    TempFolder folder_;
    bool ready_ = false;
};

}  // namespace

TEST(CProcess, ReportsTheExitCodeOfTheStartedProgram) {
    const DWORD codes[] = {0, 7, 123456789, 0xC0000005};
    for (const DWORD code : codes) {
        SCOPED_TRACE(code);
        CProcess child;
        const std::wstring arguments = L"--child-exit " + std::to_wstring(static_cast<int>(code));
        ASSERT_TRUE(child.Create(ModulePath(), arguments.c_str()));
        EXPECT_TRUE(child.HoldsProcess());
        EXPECT_NE(child.ProcessId(), 0u);
        EXPECT_NE(child.ThreadId(), 0u);
        EXPECT_EQ(child.WaitForExit(), code);
        // The process has ended: asking again answers at once with the same code.
        EXPECT_EQ(WaitForSingleObject(child.Handle(), 0), WAIT_OBJECT_0);
        EXPECT_EQ(child.WaitForExit(), code);
        child.Close();
    }
}

// The program sees its own path quoted, then the arguments exactly as given after one blank; it runs in
// the launcher's current folder.
TEST(CProcess, CommandLineIsTheQuotedPathAndTheArgumentsAsGiven) {
    ProgramWithBlanks programs;
    ASSERT_TRUE(programs.ready()) << "the recorder is not built beside this test: tests\\doubles\\recorder.exe";
    struct Case {
        const wchar_t* arguments;
        const wchar_t* expectedTail;
    };
    const Case cases[] = {
        {nullptr, L""},
        {L"", L" "},
        {L"-replayGame \"C:\\My Replays\\one.rep\" -config \"C:\\a b\\x.SkuDef\" ",
         L" -replayGame \"C:\\My Replays\\one.rep\" -config \"C:\\a b\\x.SkuDef\" "},
        {L"  two  blanks", L"   two  blanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments ? c.arguments : L"(none)");
        DeleteFileW((programs.Game() + L".log").c_str());
        CProcess game;
        ASSERT_TRUE(game.Create(programs.Game(), c.arguments));
        EXPECT_EQ(game.WaitForExit(), 0u);
        game.Close();

        const auto start = ReadRecordedStart(programs.Game());
        ASSERT_TRUE(start.has_value()) << "the program did not record its start";
        EXPECT_EQ(start->commandLine, L"\"" + programs.Game() + L"\"" + c.expectedTail);
        EXPECT_EQ(start->currentFolder, CurrentFolderPath());
    }
    EXPECT_FALSE(programs.DecoyStarted()) << "a program at a prefix of the path was started";
}

// A caller that still quotes a path with blanks itself gets the same start, not a failure.
TEST(CProcess, PathInQuotesIsThePathInside) {
    ProgramWithBlanks programs;
    ASSERT_TRUE(programs.ready());
    CProcess game;
    ASSERT_TRUE(game.Create(L"\"" + programs.Game() + L"\"", L"-x"));
    EXPECT_EQ(game.WaitForExit(), 0u);
    game.Close();
    const auto start = ReadRecordedStart(programs.Game());
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->commandLine, L"\"" + programs.Game() + L"\" -x");
    EXPECT_FALSE(programs.DecoyStarted());
}

// A start that fails leaves a record that holds nothing: waiting on it returns at once, closing it does
// nothing. The decoy stands where a path split at its blanks would lead, and must never run.
TEST(CProcess, StartThatFailsHoldsNoProcess) {
    ProgramWithBlanks programs;
    ASSERT_TRUE(programs.ready());
    TempFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"not a program.exe", std::string("just some text, not a program\r\n")));
    const std::wstring paths[] = {
        programs.Missing(),
        folder.PathOf(L"no such folder\\game.exe"),
        folder.PathOf(L"not a program.exe"),
        L"",
    };
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(path);
        CProcess game;
        EXPECT_FALSE(game.Create(path, L"-a"));
        EXPECT_FALSE(game.HoldsProcess());
        EXPECT_EQ(game.Handle(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(game.WaitForExit(), 0u);
        game.Close();
        EXPECT_EQ(game.Handle(), INVALID_HANDLE_VALUE);
    }
    EXPECT_FALSE(programs.DecoyStarted()) << "a program at a prefix of the path was started";
}

// Attach follows a process that someone else started, given its ids, and replaces the one followed
// before: the first child is still running when the wait on the record returns the second one's code.
TEST(CProcess, AttachFollowsAnotherRunningProcessById) {
    ChildRelease firstRelease(L"first");
    ChildRelease secondRelease(L"second");
    ASSERT_TRUE(firstRelease.valid() && secondRelease.valid());
    CProcess followed;
    ASSERT_TRUE(followed.Create(ModulePath(), firstRelease.Arguments(11).c_str()));
    CProcess other;
    ASSERT_TRUE(other.Create(ModulePath(), secondRelease.Arguments(22).c_str()));
    HANDLE firstHandle = followed.Handle();

    followed.Attach(other.ProcessId(), other.ThreadId());
    EXPECT_FALSE(HandleIsOpen(firstHandle)) << "the handle of the process followed before stays open";
    ASSERT_TRUE(followed.HoldsProcess());
    EXPECT_NE(followed.Handle(), other.Handle());
    EXPECT_EQ(followed.ProcessId(), other.ProcessId());
    EXPECT_EQ(followed.ThreadId(), other.ThreadId());
    EXPECT_EQ(WaitForSingleObject(followed.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    secondRelease.Release();
    EXPECT_EQ(followed.WaitForExit(), 22u);
    EXPECT_EQ(other.WaitForExit(), 22u);
    followed.Close();
    other.Close();
}

// A process that cannot be opened is followed as one that has ended: no handle, and no wait that hangs.
TEST(CProcess, AttachToAProcessThatCannotBeOpenedHoldsNoProcess) {
    const DWORD ids[] = {0, 0xFFFFFFF0};
    for (const DWORD id : ids) {
        SCOPED_TRACE(id);
        CProcess followed;
        ASSERT_TRUE(followed.Create(ModulePath(), L"--child-exit 3"));
        HANDLE before = followed.Handle();
        followed.Attach(id, 77);
        EXPECT_FALSE(HandleIsOpen(before));
        EXPECT_FALSE(followed.HoldsProcess());
        EXPECT_EQ(followed.ProcessId(), id);
        EXPECT_EQ(followed.ThreadId(), 77u);
        EXPECT_EQ(followed.WaitForExit(), 0u);
    }
}

TEST(CProcess, WaitForExitWaitsUntilTheProcessEnds) {
    ChildRelease release(L"wait");
    ASSERT_TRUE(release.valid());
    CProcess child;
    ASSERT_TRUE(child.Create(ModulePath(), release.Arguments(5).c_str()));
    EXPECT_EQ(WaitForSingleObject(child.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    release.Release();
    EXPECT_EQ(child.WaitForExit(), 5u);
    child.Close();
}

// A wait that could not be made is told apart from an exit code, which WaitForExit reads as 0: an update
// must not take a program it never saw end for one that succeeded.
TEST(CProcess, WaitForEndTellsAFailedWaitFromAnExitCode) {
    CProcess never;
    std::optional<DWORD> exitCode = 7;
    EXPECT_FALSE(never.WaitForEnd(exitCode)) << "a record without a process was waited on";
    EXPECT_FALSE(exitCode.has_value());

    CProcess failedStart;
    EXPECT_FALSE(failedStart.Create(L"C:\\no such folder\\setup.exe", nullptr));
    EXPECT_FALSE(failedStart.WaitForEnd(exitCode));

    CProcess vanished;
    vanished.Attach(0xFFFFFFF0u, 0);  // no process has this id
    EXPECT_FALSE(vanished.WaitForEnd(exitCode));

    for (const DWORD code : {DWORD(0), DWORD(1638)}) {
        CProcess child;
        const std::wstring arguments = L"--child-exit " + std::to_wstring(code);
        ASSERT_TRUE(child.Create(ModulePath(), arguments.c_str()));
        EXPECT_TRUE(child.WaitForEnd(exitCode));
        EXPECT_EQ(exitCode, std::optional<DWORD>(code));
    }
}

TEST(CProcess, CloseReleasesTheHandleOnceAndANeverUsedRecordHoldsNothing) {
    CProcess never;
    EXPECT_EQ(never.Handle(), INVALID_HANDLE_VALUE);
    never.Close();
    EXPECT_EQ(never.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(never.WaitForExit(), 0u) << "a record without a process must not wait";

    CProcess child;
    ASSERT_TRUE(child.Create(ModulePath(), L"--child-exit 0"));
    HANDLE handle = child.Handle();
    ASSERT_TRUE(HandleIsOpen(handle));
    child.Close();
    EXPECT_FALSE(HandleIsOpen(handle));
    EXPECT_FALSE(child.HoldsProcess());
    child.Close();  // a second close has nothing left to close

    HANDLE scoped = nullptr;
    {
        CProcess leftOpen;
        ASSERT_TRUE(leftOpen.Create(ModulePath(), L"--child-exit 0"));
        scoped = leftOpen.Handle();
        ASSERT_TRUE(HandleIsOpen(scoped));
    }
    EXPECT_FALSE(HandleIsOpen(scoped)) << "a record going away must not leak its process handle";
}
