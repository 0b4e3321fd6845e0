// The demo game: its command-line rules, and the real program started under Wine, read through its
// controls and ended through its buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "base/GameInterface.h"
#include "demo/game/DemoGameIds.h"
#include "demo/game/GameCommandLine.h"
#include "tests/support/BuildTree.h"
#include "tests/support/LinuxSide.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowLookup.h"

namespace {

// Both waits are upper limits only. The helpers return as soon as the window appears or the
// process ends.
constexpr DWORD kWindowWaitMs = 20000;  // limits only: a failing test must end
constexpr DWORD kExitWaitMs = 20000;

// --- The command-line rules -------------------------------------------------------------------------

TEST(GameCommandLineTest, SplitsAtBlanksOutsideQuotes) {
    // The input has two blanks after the program, a tab before -config and a trailing blank, yet
    // gives four tokens. Blanks and tabs both separate, runs of them make no empty tokens, and
    // quotes keep "C:\A B\x.SkuDef" whole.
    const auto tokens =
        SplitGameCommandLine(L"\"C:\\Program Files\\Game\\Ivl3Game.exe\"  -win\t-config \"C:\\A B\\x.SkuDef\" ");
    ASSERT_EQ(tokens.size(), 4u);
    // raw keeps the quotes as written and value strips them. ArgumentLineOf joins the raw forms
    // after the program token with single blanks, which is why the expected line has even spacing
    // and no trailing blank.
    EXPECT_EQ(tokens[0].raw, L"\"C:\\Program Files\\Game\\Ivl3Game.exe\"");
    EXPECT_EQ(tokens[0].value, L"C:\\Program Files\\Game\\Ivl3Game.exe");
    EXPECT_EQ(tokens[1].raw, L"-win");
    EXPECT_EQ(tokens[2].raw, L"-config");
    EXPECT_EQ(tokens[3].raw, L"\"C:\\A B\\x.SkuDef\"");
    EXPECT_EQ(tokens[3].value, L"C:\\A B\\x.SkuDef");
    EXPECT_EQ(ArgumentLineOf(tokens), L"-win -config \"C:\\A B\\x.SkuDef\"");
}

TEST(GameCommandLineTest, VersionFromSkuDefinitionFileName) {
    struct Case {
        const wchar_t* path;
        const wchar_t* version;
    };
    // As these cases show, the version is the text between the file name's final underscore and a
    // .SkuDef extension, matched in any case. "1.10" stays "1.10". An empty part or another
    // extension gives "". An underscore in a folder name does not count.
    const Case cases[] = {
        {L"C:\\Game\\IVL3EP1_english_1.2.SkuDef", L"1.2"},
        {L"IVL3EP1_german_1.10.skudef", L"1.10"},
        {L"C:\\A_B\\IVL3EP1_english_2.0.SkuDef", L"2.0"},
        {L"C:\\Game\\IVL3EP1_english_.SkuDef", L""},
        {L"C:\\Game\\IVL3EP1_english_1.2.txt", L""},
        {L"C:\\Game_1.2\\Plain.SkuDef", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionFromSkuDefPath(c.path), c.version) << c.path;
}

TEST(GameCommandLineTest, StartedVersionPrefersTheConfigFileOverTheFolder) {
    const std::wstring program = L"C:\\Game\\RetailExe\\1.1\\Ivl3Game.exe";
    // The -config file names 1.2 while the program lies in RetailExe\1.1, and the file wins.
    // Without a usable -config, the version falls back to the name of the program's folder.
    EXPECT_EQ(StartedVersion(SplitGameCommandLine(L"game -config \"C:\\Game\\IVL3EP1_english_1.2.SkuDef\""), program),
              L"1.2");
    EXPECT_EQ(StartedVersion(SplitGameCommandLine(L"game -win"), program), L"1.1");
    // A "-config" without a value names nothing.
    EXPECT_EQ(StartedVersion(SplitGameCommandLine(L"game -config"), program), L"1.1");
}

TEST(GameCommandLineTest, RestartKeepsEverythingButTheConfigPair) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* restart;
    };
    // Each restart line begins with -qvd_gl_nogenerate, added only once even when it is already
    // present (last case). The program token and the -config pair, quoted or not, are dropped; all
    // else keeps its order and quoting.
    const Case cases[] = {
        {L"\"C:\\G\\g.exe\" -config \"C:\\G\\IVL3EP1_english_1.2.SkuDef\" ", L"-qvd_gl_nogenerate"},
        {L"g.exe -win -replayGame \"C:\\R\\My Replay.EFReplay\" -config \"C:\\G\\x.SkuDef\" ",
         L"-qvd_gl_nogenerate -win -replayGame \"C:\\R\\My Replay.EFReplay\""},
        {L"g.exe -config C:\\G\\x.SkuDef -mod one", L"-qvd_gl_nogenerate -mod one"},
        {L"g.exe -win", L"-qvd_gl_nogenerate -win"},
        {L"g.exe -qvd_gl_nogenerate -win -config \"C:\\G\\x.SkuDef\"", L"-qvd_gl_nogenerate -win"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RestartArguments(SplitGameCommandLine(c.commandLine)), c.restart) << c.commandLine;
    }
}

// --- The real program -------------------------------------------------------------------------------

std::wstring GameProgram() {
    // The demo game in the build tree; the fixture copies it into the scratch layout and the tests
    // start the copy.
    return BuildPath(L"demo\\game\\Ivl3Game.exe");
}

// In/out block for EnumWindows: the process and class to match, and the window found, which stays
// null when nothing matches.
struct FindArgs {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM param) {
    auto* args = reinterpret_cast<FindArgs*>(param);
    // A class name longer than the buffer is truncated by GetClassNameW and then fails the
    // comparison.
    wchar_t className[64] = {};
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A window matches only if it belongs to the started process, has exactly this class and is
    // visible; hidden windows of the game are passed over.
    if (owner == args->processId && GetClassNameW(window, className, 64) > 0 &&
        std::wstring(className) == args->className && IsWindowVisible(window)) {
        args->found = window;
        // Returning FALSE stops EnumWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

// One started demo game; killed at the end if a test left it running.
class RunningGame {
public:
    RunningGame(const std::wstring& program, const std::wstring& arguments) {
        // The quoted program is repeated as the first token, because CreateProcessW hands
        // lpCommandLine to the child as its whole command line.
        commandLine_ = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy and
        // commandLine_ stays as built.
        std::wstring line = commandLine_;
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &started)) {
            // Only the process handle is kept. The thread handle is closed at once.
            CloseHandle(started.hThread);
            process_ = started.hProcess;
            processId_ = started.dwProcessId;
        }
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    ~RunningGame() {
        if (process_ == nullptr) return;
        // A zero timeout only tests the state. A game still running is killed with exit code 99,
        // then waited for, up to kExitWaitMs, before its handle is closed.
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, kExitWaitMs);
        }
        CloseHandle(process_);
    }

    bool started() const { return process_ != nullptr; }
    const std::wstring& commandLine() const { return commandLine_; }

    // The visible top-level window of the class (by default the game's own), or none.
    HWND Window(const wchar_t* className = kGameWindowClass) const {
        FindArgs args{processId_, className, nullptr};
        EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&args));
        return args.found;
    }

    HWND WaitForWindow(const wchar_t* className = kGameWindowClass) const {
        // Polls about every 50 ms until the deadline. The wait on the process is the pause, and it
        // returns null at once if the game exits before showing the window.
        const ULONGLONG deadline = GetTickCount64() + kWindowWaitMs;
        while (GetTickCount64() < deadline) {
            if (HWND window = Window(className)) return window;
            if (WaitForSingleObject(process_, 50) != WAIT_TIMEOUT) return nullptr;
        }
        return nullptr;
    }

    std::optional<DWORD> WaitForExit() const {
        // Only a process that ended within the limit gives a value. A timeout or failed wait gives
        // nullopt, which fails any comparison with an exit code.
        if (WaitForSingleObject(process_, kExitWaitMs) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    std::wstring commandLine_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

void Click(HWND window, int id) {
    // Posts the WM_COMMAND a button click sends: the control id, BN_CLICKED and the control's
    // handle. The game handles it as a real click, and the test does not block on the game.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// A demo installation's layout: the game of one version below RetailExe, the SKU definition file beside
// the launcher's place.
class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game goes into RetailExe\1.1 because, without -config, it takes its version from
        // this folder name.
        ASSERT_TRUE(folder_.MakeFolder(L"RetailExe\\1.1"));
        ASSERT_TRUE(CopyFileW(GameProgram().c_str(), Game().c_str(), FALSE)) << "Ivl3Game.exe is not built";
    }
    std::wstring Game() const { return folder_.PathOf(L"RetailExe\\1.1\\Ivl3Game.exe"); }
    std::wstring SkuDef(const std::wstring& version) const {
        // No test creates this file; the game takes the version from the name alone.
        return folder_.PathOf(L"IVL3EP1_english_" + version + L".SkuDef");
    }

    TempFolder folder_;
};

TEST_F(DemoGameTest, ShowsTheVersionOfItsConfigFileAndItsArguments) {
    const std::wstring arguments = L"-win -config \"" + SkuDef(L"1.2") + L"\" ";
    RunningGame game(Game(), arguments);
    ASSERT_TRUE(game.started());
    HWND window = game.WaitForWindow();
    ASSERT_NE(window, nullptr);
    // Version 1.2 comes from the config file name, though the program sits in the 1.1 folder.
    EXPECT_EQ(WindowText(GetDlgItem(window, kVersionId)), L"Demo game, version 1.2");
    // The arguments control shows the line without the program token and without the trailing
    // blank that was passed in.
    EXPECT_EQ(WindowText(GetDlgItem(window, kArgumentsId)), L"-win -config \"" + SkuDef(L"1.2") + L"\"");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kRestartId)));
    Click(window, kQuitId);
    EXPECT_EQ(game.WaitForExit(), std::optional<DWORD>(0));
}

TEST_F(DemoGameTest, WithoutConfigFileTakesItsFolderNameAndCannotRestart) {
    RunningGame game(Game(), L"-win");
    ASSERT_TRUE(game.started());
    HWND window = game.WaitForWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(window, kVersionId)), L"Demo game, version 1.1");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kRestartId)));
    // Closing the window ends the game with 0, the same as Quit.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(game.WaitForExit(), std::optional<DWORD>(0));
}

TEST_F(DemoGameTest, EachQuitEndsWithItsExitCode) {
    struct Case {
        int button;
        DWORD exitCode;
    };
    const Case cases[] = {{kQuitId, 0}, {kQuitForUpdateId, RequestUpdateExitCode}};
    for (const Case& c : cases) {
        // Each button ends the process, so each case starts a fresh game.
        RunningGame game(Game(), L"-config \"" + SkuDef(L"1.1") + L"\"");
        ASSERT_TRUE(game.started());
        HWND window = game.WaitForWindow();
        ASSERT_NE(window, nullptr);
        Click(window, c.button);
        EXPECT_EQ(game.WaitForExit(), std::optional<DWORD>(c.exitCode)) << "button " << c.button;
    }
}

TEST_F(DemoGameTest, SignalsTheLauncherOnceItsWindowIsUp) {
    // Made here as the launcher makes it: auto-reset, not signalled.
    ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, kCloseSplashEventName));
    ASSERT_NE(event.get(), nullptr);
    RunningGame game(Game(), L"-config \"" + SkuDef(L"1.1") + L"\"");
    ASSERT_TRUE(game.started());
    ASSERT_EQ(WaitForSingleObject(event.get(), kWindowWaitMs), WAIT_OBJECT_0);
    // The splash may close only once the game's own window is up.
    HWND window = game.Window();
    ASSERT_NE(window, nullptr);
    Click(window, kQuitId);
    EXPECT_EQ(game.WaitForExit(), std::optional<DWORD>(0));
}

// The recorder stands in for the launcher beside the SKU definition file and logs how it was started.
TEST_F(DemoGameTest, RestartStartsTheLauncherBesideTheConfigFileWithoutTheConfigPair) {
    // The game looks for the launcher under this name in the folder that holds the SKU definition
    // file.
    const std::wstring launcher = folder_.PathOf(L"IVL3EP1.exe");
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), launcher.c_str(), FALSE)) << "the recorder is not built";
    const std::wstring replay = L"\"" + folder_.PathOf(L"My Replay.EFReplay") + L"\"";
    RunningGame game(Game(), L"-replayGame " + replay + L" -config \"" + SkuDef(L"1.1") + L"\" ");
    ASSERT_TRUE(game.started());
    HWND window = game.WaitForWindow();
    ASSERT_NE(window, nullptr);
    // Restart starts that launcher with RestartArguments of the game's own line: the -config pair
    // is dropped, -qvd_gl_nogenerate comes first, and the replay pair keeps its quotes.
    Click(window, kRestartId);
    // The game waits for the launcher it started, so the log is complete once the game has ended.
    EXPECT_EQ(game.WaitForExit(), std::optional<DWORD>(0));
    const auto log = ReadFileBytes(launcher + L".log");
    ASSERT_TRUE(log.has_value()) << "the launcher was not started";
    // The recorder's line is the command line, a tab, then the current folder, which here is the
    // folder that holds the launcher; a newline ends it.
    const std::wstring expected =
        L"\"" + launcher + L"\" -qvd_gl_nogenerate -replayGame " + replay + L"\t" + folder_.Path() + L"\n";
    EXPECT_EQ(WideFromUtf8(*log), expected);
}

}  // namespace

namespace {

// Without a launcher beside the SKU definition file the game says so and keeps running.
TEST_F(DemoGameTest, RestartWithoutLauncherIsReportedAndTheGameRunsOn) {
    RunningGame game(Game(), L"-config \"" + SkuDef(L"1.1") + L"\"");
    ASSERT_TRUE(game.started());
    HWND window = game.WaitForWindow();
    ASSERT_NE(window, nullptr);
    Click(window, kRestartId);
    // "#32770" is the system dialog class that message boxes use. This finds the game's report as
    // a visible window of the same process.
    HWND box = game.WaitForWindow(L"#32770");
    ASSERT_NE(box, nullptr) << "no message about the missing launcher";
    // The message text must contain the full path where the launcher was looked for.
    EXPECT_NE(WindowText(GetDlgItem(box, 0xFFFF)).find(folder_.PathOf(L"IVL3EP1.exe")), std::wstring::npos);
    // OK is posted rather than sent, so the test does not block while the box runs its modal loop.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    // The same handle as before shows the game window survived the failed restart.
    ASSERT_EQ(game.Window(), window);  // the game runs on
    Click(window, kQuitForUpdateId);
    // A later Quit for update still ends the game with the update code, so the game kept handling
    // commands.
    EXPECT_EQ(game.WaitForExit(), std::optional<DWORD>(RequestUpdateExitCode));
}

}  // namespace
