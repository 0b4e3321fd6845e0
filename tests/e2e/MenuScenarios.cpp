// The menu of the real launcher ("-ui"), driven from outside like a user would: its buttons, what they
// start, and how it follows a game started by another launcher. Each scenario has its own installation.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "launcher/resources/ResourceIds.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/MenuShellHandlers.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/ScenarioFolder.h"
#include "tests/support/FileTree.h"
#include "tests/support/HeldGameGuard.h"
#include "tests/support/TestRegistry.h"

namespace {

// A window waited for shows in about a second; a machine busy with builds has taken more than 15 s.
constexpr DWORD kWindowLimitMs = 30000;
// Limit for a launcher to end once it is asked to, used by MenuRun's Quit and Finish, for the
// game's end and as the second launcher's own time limit.
constexpr DWORD kEndLimitMs = 15000;
// The launcher follows a game for at least 20 s from its start (a restarting game may announce itself),
// so the menu comes back only then.
constexpr DWORD kReturnLimitMs = 40000;

// One menu button: its command and control id, and the text-table label of its caption.
struct MenuButton {
    int command;
    const char* label;
};

// The nine buttons in strip order.
constexpr std::array<MenuButton, 9> kMenuButtons = {{
    {2100, "Launcher:Play"},
    {2101, "Launcher:CheckForUpdates"},
    {2102, "Launcher:Readme"},
    {2103, "Launcher:Website"},
    {2104, "Launcher:Quit"},
    {2105, "Launcher:TechnicalSupport"},
    {2106, "Launcher:SelectLanguage"},
    {2109, "Launcher:ReplayBrowser"},
    {2107, "Launcher:Uninstall"},
}};
// These ids are both control ids for ControlOf and WM_COMMAND ids for PostCommand; kLeftArrow and
// kRightArrow, the strip's page arrows, have no caption in kMenuButtons.
constexpr int kPlay = 2100;
constexpr int kReadme = 2102;
constexpr int kWebsite = 2103;
constexpr int kQuit = 2104;
constexpr int kSupport = 2105;
constexpr int kLanguage = 2106;
constexpr int kUninstall = 2107;
constexpr int kReplays = 2109;
constexpr int kLeftArrow = 2200;
constexpr int kRightArrow = 2201;

// A launcher showing its menu on a complete English installation.
class MenuRun {
public:
    // run_ is declared before processId_, so the launcher is started before run_.ProcessId() is
    // read; that call waits up to its default 10000 ms and gives 0 if no process appeared.
    explicit MenuRun(const FixtureInstallation& fixture, ProgramStart start)
        : run_(std::move(start)), processId_(run_.ProcessId()) {
        // The wait also stops when the launcher has ended, so a launcher that quits without a menu
        // fails the test's menu check at once rather than after 30 s; menu_ stays null then.
        WaitUntil([&] { return (menu_ = TopWindowOf(processId_, kMenuClass)) != nullptr || run_.Ended(); },
                  kWindowLimitMs);
        (void)fixture;
    }
    HWND Menu() const { return menu_; }
    DWORD ProcessId() const { return processId_; }
    // ControlOf answers null for a null menu_, so buttons of a missing menu can still be asked
    // for; IsEnabled then gives false.
    HWND Button(int command) const { return ControlOf(menu_, command); }
    // Waits for the menu of this launcher to be there again after a game.
    HWND WaitForMenuAfterGame() {
        // menu_ takes whatever visible menu window of the process is found, so later Button calls
        // look under it; as in the constructor, an ended launcher stops the wait and leaves menu_
        // null.
        WaitUntil([&] { return (menu_ = TopWindowOf(processId_, kMenuClass)) != nullptr || run_.Ended(); },
                  kReturnLimitMs);
        return menu_;
    }
    // Quit is posted, then the wait lasts up to kEndLimitMs; a launcher still running then is
    // ended by Finish and counts as stopped.
    ProgramOutcome Quit() {
        PostCommand(menu_, kQuit);
        return run_.Finish(kEndLimitMs);
    }
    ProgramOutcome Finish() { return run_.Finish(kEndLimitMs); }
    bool Ended() const { return run_.Ended(); }

private:
    BackgroundRun run_;
    DWORD processId_;
    HWND menu_ = nullptr;
};

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

// Each mismatching label is reported by name, so one run shows all wrong captions.
void ExpectButtonTexts(const MenuRun& menu, const std::wstring& language) {
    for (const MenuButton& button : kMenuButtons)
        EXPECT_EQ(WindowText(menu.Button(button.command)), TableText(language, button.label)) << button.label;
}

// The yes-or-no form for polling with WaitUntil; it stops at the first mismatch.
bool AllButtonTextsAre(const MenuRun& menu, const std::wstring& language) {
    for (const MenuButton& button : kMenuButtons)
        if (WindowText(menu.Button(button.command)) != TableText(language, button.label)) return false;
    return true;
}

bool AnyLineContains(const std::vector<std::wstring>& lines, const std::wstring& part) {
    for (const std::wstring& line : lines)
        if (line.find(part) != std::wstring::npos) return true;
    return false;
}

}  // namespace

// On the first page the left arrow must be disabled and the right one enabled.
TEST(Menu, OpensWithCaptionTextsAndTheFirstPage) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    MenuRun menu(fixture, fixture.LauncherStart(L"-ui"));
    ASSERT_NE(menu.Menu(), nullptr) << "no menu window of class RTS_GAME_LAUNCHER";
    EXPECT_EQ(WindowText(menu.Menu()), English("Launcher:Caption"));
    ExpectButtonTexts(menu, L"english");
    EXPECT_FALSE(IsEnabled(menu.Button(kLeftArrow)));
    EXPECT_TRUE(IsEnabled(menu.Button(kRightArrow)));
    EXPECT_TRUE(IsEnabled(menu.Button(kPlay)));
    EXPECT_TRUE(IsEnabled(menu.Button(kReplays)));
    ExpectQuietEnd(menu.Quit(), 0);
}

// Quit and the close box end the launcher alike.
TEST(Menu, QuitAndTheCloseBoxEndTheLauncher) {
    // Each pass has its own installation, so the check that no game started in the second pass
    // does not see the first pass.
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "quit");
        FixtureInstallation fixture;
        fixture.InstallGood();
        MenuRun menu(fixture, fixture.LauncherStart(L"-ui"));
        ASSERT_NE(menu.Menu(), nullptr);
        // WM_CLOSE is what the close box sends; the quit case goes through the button as a posted
        // click instead.
        if (closeBox)
            PostClose(menu.Menu());
        else
            PostClick(menu.Button(kQuit));
        ExpectQuietEnd(menu.Finish(), 0);
        EXPECT_TRUE(fixture.Game().Starts().empty());
    }
}

TEST(Menu, PlayStartsTheGameAndTheMenuComesBackInFront) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ProgramStart start = fixture.LauncherStart(L"-ui");
    start.environment.push_back({L"IVL3_GAME0_RUN_MS", L"1500"});
    start.environment.push_back({L"IVL3_GAME0_SIGNAL_MS", L"100"});
    MenuRun menu(fixture, start);
    ASSERT_NE(menu.Menu(), nullptr);
    PostClick(menu.Button(kPlay));
    ASSERT_TRUE(WaitUntil([&] { return !fixture.Game().Starts().empty(); }, kWindowLimitMs)) << "no game started";
    // Checked as soon as the first start is recorded; TopWindowOf sees only visible windows, so a
    // hidden menu counts as gone.
    EXPECT_EQ(TopWindowOf(menu.ProcessId(), kMenuClass), nullptr) << "the menu stays open beside the game";
    ASSERT_TRUE(fixture.Game().WaitForEnds(1, kEndLimitMs));
    HWND again = menu.WaitForMenuAfterGame();
    ASSERT_NE(again, nullptr) << "the menu did not come back after the game";
    // The returned menu has up to 3 s to become the foreground window.
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == again; }, 3000)) << "the menu is not in front";
    std::wstring arguments;
    // The game's command line must begin with the installation's 1.0 game program.
    EXPECT_TRUE(ArgumentsAfterProgram(fixture.Game().Starts()[0].commandLine, fixture.GameProgram(L"1.0"), arguments))
        << fixture.Game().Starts()[0].commandLine;
    ExpectQuietEnd(menu.Quit(), 0);
}

// Another launcher's game runs (its guard is held here): play and the replay browser wait for its end.
TEST(Menu, PlayAndReplaysFollowAGameOfAnotherLauncher) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    // While this guard is held, the launcher sees another launcher's game running.
    HeldGameGuard guard;
    ASSERT_TRUE(guard.Held());
    MenuRun menu(fixture, fixture.LauncherStart(L"-ui"));
    ASSERT_NE(menu.Menu(), nullptr);
    // Play and replays are disabled while that game runs; quit and the language button stay
    // enabled.
    EXPECT_FALSE(IsEnabled(menu.Button(kPlay)));
    EXPECT_FALSE(IsEnabled(menu.Button(kReplays)));
    EXPECT_TRUE(IsEnabled(menu.Button(kQuit)));
    EXPECT_TRUE(IsEnabled(menu.Button(kLanguage)));
    guard.Release();
    // Time of release, from which the delay printed below is measured.
    const ULONGLONG released = GetTickCount64();
    // The menu looks for the guard twice a second; the limit only keeps a broken menu from hanging here.
    EXPECT_TRUE(WaitUntil([&] { return IsEnabled(menu.Button(kPlay)) && IsEnabled(menu.Button(kReplays)); }, 5000));
    std::printf("[   info   ] play and replays enabled %llu ms after the game guard went\n",
                static_cast<unsigned long long>(GetTickCount64() - released));
    ExpectQuietEnd(menu.Quit(), 0);
}

TEST(Menu, SecondMenuStartBringsTheFirstForwardAndEnds) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    MenuRun first(fixture, fixture.LauncherStart(L"-ui"));
    ASSERT_NE(first.Menu(), nullptr);
    // Something else in front first: a window of this test.
    HWND other = CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    SetForegroundWindow(other);
    // The result is not asserted; the next line only checks that the first menu is not in front.
    WaitUntil([&] { return GetForegroundWindow() == other; }, 2000);
    EXPECT_NE(GetForegroundWindow(), first.Menu());

    // Set by the callback below while the second launcher runs; once true it stays true.
    bool secondShowedMenu = false;
    ProgramStart second = fixture.LauncherStart(L"-ui");
    // The second launcher runs here on this thread; if it does not end by itself, RunProgram ends
    // it at kEndLimitMs.
    second.timeLimitMs = kEndLimitMs;
    second.whileRunning = [&](DWORD processId) {
        secondShowedMenu = secondShowedMenu || TopWindowOf(processId, kMenuClass) != nullptr;
        // Always true, so the test never stops the second launcher early: it must end by itself.
        return true;
    };
    ExpectQuietEnd(RunProgram(second), 0);
    EXPECT_FALSE(secondShowedMenu);
    // The first menu must come to the front within 3 s.
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == first.Menu(); }, 3000));
    // The test's own window is destroyed before the first launcher is quit.
    DestroyWindow(other);
    ExpectQuietEnd(first.Quit(), 0);
}

TEST(Menu, UninstallStartsTheInstallerWithThePackage) {
    // The recorder sits at the installer's path and is placed before the installation is made.
    RecorderAtInstallerPath installer;
    ASSERT_TRUE(installer.placed());
    FixtureInstallation fixture;
    fixture.InstallGood();
    MenuRun menu(fixture, fixture.LauncherStart(L"-ui"));
    ASSERT_NE(menu.Menu(), nullptr);
    PostClick(menu.Button(kUninstall));
    // The uninstall click must end the launcher by itself.
    ExpectQuietEnd(menu.Finish(), 0);
    // The installer's start is waited for, since it may be recorded only after the launcher has
    // ended.
    ASSERT_TRUE(WaitForRecordedStarts(RecorderAtInstallerPath::Program(), 1));
    const std::vector<std::wstring> lines = RecordedCommandLines(RecorderAtInstallerPath::Program());
    ASSERT_EQ(lines.size(), 1u);
    // The command line must end with " /i " followed by the default package.
    const std::wstring expectedEnd = std::wstring(L" /i ") + kDefaultPackage;
    EXPECT_TRUE(lines[0].ends_with(expectedEnd)) << "started with: " << lines[0];
}

// Read-me, web site and support reach the programs the shell associates with their targets.
TEST(Menu, ReadmeWebsiteAndSupportOpenThroughTheShell) {
    // One pass with the local help page and one without, each with its own installation and
    // recorders.
    for (bool localHelp : {true, false}) {
        SCOPED_TRACE(localHelp ? "with the local help file" : "without the local help file");
        FixtureInstallation fixture;
        fixture.InstallGood();
        const std::wstring handlers = JoinPath(fixture.Root(), L"handlers");
        ShellHandlerRecorder text(JoinPath(handlers, L"textviewer.exe"), {L".txt"});
        ShellHandlerRecorder web(JoinPath(handlers, L"browser.exe"), {L"http", L"https"});
        ShellHandlerRecorder page(JoinPath(handlers, L"pageviewer.exe"), {L".htm", L".html"});
        ASSERT_TRUE(text.placed() && web.placed() && page.placed());
        const std::wstring readme = JoinPath(fixture.LauncherDir(), L"Readme.txt");
        ASSERT_TRUE(WriteBytes(readme, std::string("read me\r\n")));
        // The read-me's path is written to the Readme value under kMainKey.
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Readme", readme));
        const std::wstring help =
            JoinPath(fixture.LauncherDir(), L"Support\\QV Help\\Brightmoor_Technical_Support.htm");
        if (localHelp) {
            ASSERT_TRUE(WriteBytes(help, std::string("<html>help</html>")));
        }

        MenuRun menu(fixture, fixture.LauncherStart(L"-ui"));
        ASSERT_NE(menu.Menu(), nullptr);
        // The commands are posted to the menu window one after another, each waited for before the
        // next.
        PostCommand(menu.Menu(), kReadme);
        EXPECT_TRUE(WaitForRecordedStarts(text.Program(), 1)) << "the read-me was not opened";
        EXPECT_TRUE(AnyLineContains(text.CommandLines(), L"Readme.txt"));
        PostCommand(menu.Menu(), kWebsite);
        EXPECT_TRUE(WaitForRecordedStarts(web.Program(), 1)) << "the web site was not opened";
        EXPECT_TRUE(AnyLineContains(web.CommandLines(), English("Launcher:URL")));
        PostCommand(menu.Menu(), kSupport);
        // With the local help file, support opens it through the .htm handler; without it, support
        // goes to the web as the browser's second recorded start.
        if (localHelp) {
            EXPECT_TRUE(WaitForRecordedStarts(page.Program(), 1)) << "the local help was not opened";
            EXPECT_TRUE(AnyLineContains(page.CommandLines(), L"Brightmoor_Technical_Support.htm"));
        } else {
            EXPECT_TRUE(WaitForRecordedStarts(web.Program(), 2)) << "the support page was not opened";
            // The size check keeps the index in range when the second start was not recorded,
            // which the wait above already reports.
            EXPECT_TRUE(web.CommandLines().size() < 2 || web.CommandLines()[1].find(L"http") != std::wstring::npos);
            EXPECT_TRUE(page.CommandLines().empty());
        }
        // None of the three commands may close the menu.
        EXPECT_TRUE(menu.Menu() != nullptr && IsWindow(menu.Menu())) << "the menu closed";
        ExpectQuietEnd(menu.Quit(), 0);
    }
}

// OK makes german current, stores it for the user and retitles the buttons; Cancel changes nothing.
TEST(Menu, LanguageDialogSwitchesOnOkOnly) {
    // Cancel first, then OK, each on a fresh installation that also has german and whose user
    // language is english.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        FixtureInstallation fixture;
        fixture.InstallGood();
        fixture.AddLanguage(L"german");
        fixture.SetUserLanguage(L"english");
        MenuRun menu(fixture, fixture.LauncherStart(L"-ui"));
        ASSERT_NE(menu.Menu(), nullptr);
        PostCommand(menu.Menu(), kLanguage);
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] { return (dialog = DialogOf(menu.ProcessId(), English("LAUNCHER:SelectLanguage"))) != nullptr; },
            kWindowLimitMs))
            << "no language dialog";
        HWND combo = ControlOf(dialog, IDC_LANGUAGE_COMBO);
        // Before any change, the combo shows the name of the current language.
        EXPECT_EQ(WindowText(combo), English("LanguageName:english")) << "the current language is not selected";
        // CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so only the selection changes before OK
        // or Cancel.
        ASSERT_TRUE(SelectComboText(combo, English("LanguageName:german")));
        PostCommand(dialog, ok ? IDOK : IDCANCEL);
        // The dialog must close in both cases.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWindowLimitMs));
        if (ok) {
            // Polled, since the buttons are retitled after the dialog has closed;
            // ExpectButtonTexts then names any label that is still wrong.
            EXPECT_TRUE(WaitUntil([&] { return AllButtonTextsAre(menu, L"german"); }, 5000));
            ExpectButtonTexts(menu, L"german");
            // The user's stored Language value; a missing value reads as empty and fails the
            // check.
            EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language").value_or(L""), L"german");
        } else {
            ExpectButtonTexts(menu, L"english");
            // After Cancel the stored value is still english.
            EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language").value_or(L""), L"english");
        }
        ExpectQuietEnd(menu.Quit(), 0);
    }
}

// The recorders really stand in for the prefix's shell handlers: the shell of this very process opens a
// text file, a web address and a page through them, and the classes are as before afterwards.
TEST(MenuShellHandlers, RecordersAnswerTheShell) {
    ScenarioFolder folder;
    constexpr wchar_t kHttpCommand[] = L"Software\\Classes\\http\\shell\\open\\command";
    // The default values of the .txt class and of the http open command are kept, as "(none)" when
    // absent, to be compared once the recorders are gone.
    const std::wstring before = GetRegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.txt", L"").value_or(L"(none)");
    const std::wstring httpBefore = GetRegText(HKEY_LOCAL_MACHINE, kHttpCommand, L"").value_or(L"(none)");
    {
        ShellHandlerRecorder text(folder.PathOf(L"textviewer.exe"), {L".txt"});
        ShellHandlerRecorder web(folder.PathOf(L"browser.exe"), {L"http", L"https"});
        ShellHandlerRecorder page(folder.PathOf(L"pageviewer.exe"), {L".htm", L".html"});
        ASSERT_TRUE(text.placed() && web.placed() && page.placed());
        const std::wstring file = folder.PathOf(L"notes.txt");
        const std::wstring help = folder.PathOf(L"help.htm");
        ASSERT_TRUE(WriteBytes(file, std::string("notes")));
        ASSERT_TRUE(WriteBytes(help, std::string("<html></html>")));
        // The shell of this process opens each target through the class registered for it, which
        // the recorders now hold.
        ShellExecuteW(nullptr, L"open", file.c_str(), L"", nullptr, SW_SHOWNORMAL);
        ShellExecuteW(nullptr, L"open", L"https://www.example.com/support", L"", nullptr, SW_SHOWNORMAL);
        ShellExecuteW(nullptr, L"open", help.c_str(), L"", nullptr, SW_SHOWNORMAL);
        ASSERT_TRUE(WaitForRecordedStarts(text.Program(), 1));
        ASSERT_TRUE(WaitForRecordedStarts(web.Program(), 1));
        ASSERT_TRUE(WaitForRecordedStarts(page.Program(), 1));
        EXPECT_TRUE(AnyLineContains(text.CommandLines(), L"notes.txt"));
        EXPECT_TRUE(AnyLineContains(web.CommandLines(), L"https://www.example.com/support"));
        EXPECT_TRUE(AnyLineContains(page.CommandLines(), L"help.htm"));
    }
    EXPECT_EQ(GetRegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.txt", L"").value_or(L"(none)"), before);
    EXPECT_EQ(GetRegText(HKEY_LOCAL_MACHINE, kHttpCommand, L"").value_or(L"(none)"), httpBefore);
}
