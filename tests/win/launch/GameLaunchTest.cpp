// The game launch in this process, up to the point where it would follow a game: with real SKU
// definition files in a real folder, the real game guard of the session, real programs (the recording
// double) and real message boxes, which a watcher reads and dismisses. Following a game through its
// grace period is left to the end-to-end scenarios of the real launcher.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/app/Guards.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/launch/GameLaunch.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "tests/support/BuildTree.h"
#include "tests/support/HeldGameGuard.h"
#include "tests/support/HiddenTestWindow.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/RecorderLog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

using enum RunState;

namespace {

constexpr wchar_t kCaption[] = L"Launch test caption";
constexpr wchar_t kCantStart[] = L"Cannot start [%s]";
constexpr wchar_t kCantFind[] = L"No version [%s]";

// The announcement of a started game, as another launcher's splash would receive it.
UINT g_announcementMessage = 0;
std::optional<std::pair<WPARAM, LPARAM>> g_announced;

LRESULT CALLBACK AnnouncementReceiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == g_announcementMessage && g_announcementMessage != 0) {
        g_announced = std::make_pair(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PumpFor(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (GetTickCount64() < deadline && !g_announced) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
}

// A launcher folder of its own, made current, with the test's texts loaded and the launcher record set
// to a plain start; everything is put back at the end.
class GameLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        current_.emplace(folder_.Path());
        stringsPath_ = folder_.PathOf(L"strings.csf");
        ASSERT_TRUE(
            folder_.WriteFile(L"strings.csf", MakeCsf({{"Launcher:LauncherErrorCaption", kCaption},
                                                       {"Launcher:CantStartGame", kCantStart},
                                                       {"Launcher:CantFindVersionN_InstallPatches", kCantFind}})));
        ASSERT_TRUE(TheStringManager().Load(stringsPath_));
        saved_ = TheApp();
        LauncherApp& app = TheApp();
        app.launcherDir = folder_.Path() + L"\\";
        app.extraArgs = {L"-win"};
        app.gameArgs = app.extraArgs;
        app.returnToUi = app.replayGame = app.noGenerate = false;
        app.runVersion.clear();
        app.gameMutex = nullptr;
    }
    void TearDown() override {
        ReleaseGameGuard();
        TheStringManager().Unload(stringsPath_);
        LauncherApp& app = TheApp();
        app.launcherDir = saved_.launcherDir;
        app.extraArgs = saved_.extraArgs;
        app.gameArgs = saved_.gameArgs;
        app.returnToUi = saved_.returnToUi;
        app.replayGame = saved_.replayGame;
        app.noGenerate = saved_.noGenerate;
        app.runVersion = saved_.runVersion;
    }

    // "<SKU>_<language>_<version>.SkuDef" of the current SKU and language, naming the program.
    void AddSkuFile(const std::wstring& version, const std::string& program) {
        const ProductSettings& settings = TheProductSettings();
        const std::wstring name = settings.GetSku() + L"_" + settings.GetLanguage() + L"_" + version + L".SkuDef";
        ASSERT_TRUE(folder_.WriteFile(name, "set-exe " + program + "\r\n"));
    }
    std::wstring SkuFile(const std::wstring& version) const {
        const ProductSettings& settings = TheProductSettings();
        return folder_.PathOf(settings.GetSku() + L"_" + settings.GetLanguage() + L"_" + version + L".SkuDef");
    }
    void PlaceRecorder(const std::wstring& relative) {
        const size_t slash = relative.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            ASSERT_TRUE(folder_.MakeFolder(relative.substr(0, slash)));
        }
        ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), folder_.PathOf(relative).c_str(), FALSE))
            << "the recorder is not built beside this test: tests\\doubles\\recorder.exe";
    }

    TempFolder folder_;
    std::optional<ScopedCurrentFolder> current_;
    std::wstring stringsPath_;
    LauncherApp saved_;
};

// The definition file names a program that cannot be started: the player is told which one, the game
// guard is given back (or the menu's Play would stay disabled), the next start collects its arguments
// afresh, and the launcher goes back to the menu when the game was chosen there. The decoy stands where
// the path split at its blank would lead, and must not run either.
TEST_F(GameLaunchTest, StartThatFailsIsReportedAndReleasesEverything) {
    AddSkuFile(L"1.0", "Game Files\\game.exe");
    PlaceRecorder(L"Game.exe");
    const std::wstring gamePath = folder_.PathOf(L"Game Files\\game.exe");
    struct Case {
        bool returnToUi;
        RunState expected;
    };
    for (const Case c : {Case{false, Exit}, Case{true, Menu}}) {
        SCOPED_TRACE(c.returnToUi ? "started from the menu" : "started directly");
        TheApp().returnToUi = c.returnToUi;
        MessageBoxWatcher watcher;
        EXPECT_EQ(LaunchGameState(), c.expected);

        const std::vector<SeenMessageBox> seen = watcher.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, kCaption);
        EXPECT_EQ(seen[0].text, FormatText(kCantStart, {gamePath}));
        EXPECT_FALSE(seen[0].hasOwner);
        EXPECT_EQ(TheApp().gameMutex, nullptr);
        EXPECT_FALSE(IsGameGuardPresent());
        EXPECT_EQ(TheApp().gameArgs, TheApp().extraArgs);
    }
    EXPECT_FALSE(PathExists(folder_.PathOf(L"Game.exe.log"))) << "a program at a prefix of the path was started";
}

// No definition file of the asked version: the message names it, and nothing is started.
TEST_F(GameLaunchTest, MissingVersionIsReportedWithTheVersion) {
    PlaceRecorder(L"Game\\game.exe");
    AddSkuFile(L"1.0", "Game\\game.exe");
    TheApp().runVersion = L"1.1";
    MessageBoxWatcher watcher;
    EXPECT_EQ(LaunchGameState(), Exit);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, kCaption);
    EXPECT_EQ(seen[0].text, FormatText(kCantFind, {L"1.1"}));
    EXPECT_FALSE(PathExists(folder_.PathOf(L"Game\\game.exe.log")));
}

// Another launcher follows a game: no second game, no message, and the handle of the guard stays with
// this launcher until it ends.
TEST_F(GameLaunchTest, GameFollowedElsewhereStartsNothing) {
    PlaceRecorder(L"Game\\game.exe");
    AddSkuFile(L"1.0", "Game\\game.exe");
    HANDLE other = CreateMutexA(nullptr, FALSE, kGameGuardName);
    ASSERT_NE(other, nullptr);
    MessageBoxWatcher watcher;
    EXPECT_EQ(LaunchGameState(), Exit);
    EXPECT_NE(TheApp().gameMutex, nullptr);
    CloseHandle(other);
    Sleep(200);  // a wrongly started program would have logged by now
    EXPECT_FALSE(PathExists(folder_.PathOf(L"Game\\game.exe.log")));
    EXPECT_TRUE(watcher.Seen().empty());
}

// With "-qvd_gl_nogenerate" the guard is neither taken nor tested: the game starts although another
// launcher follows one, is announced to every top-level window with its ids, and this launcher ends.
TEST_F(GameLaunchTest, StartWithoutGuardAnnouncesTheGame) {
    PlaceRecorder(L"Game Files\\game.exe");
    AddSkuFile(L"1.0", "Game Files\\game.exe");
    HANDLE other = CreateMutexA(nullptr, FALSE, kGameGuardName);
    ASSERT_NE(other, nullptr);
    g_announcementMessage = RegisterWindowMessageW(kProcessAnnouncementMessage);
    g_announced.reset();
    HiddenTestWindow receiver(L"Ivl3LaunchTestReceiver", AnnouncementReceiver);
    ASSERT_NE(receiver.get(), nullptr);
    TheApp().noGenerate = true;

    MessageBoxWatcher watcher;
    EXPECT_EQ(LaunchGameState(), Exit);
    EXPECT_EQ(TheApp().gameMutex, nullptr);
    PumpFor(5000);
    CloseHandle(other);

    ASSERT_TRUE(g_announced.has_value()) << "the started game was not announced";
    EXPECT_NE(g_announced->first, 0u);
    EXPECT_NE(g_announced->second, 0);
    EXPECT_FALSE(WaitForLogLines(RecorderLogOf(folder_.PathOf(L"Game Files\\game.exe")), 1).empty());
    // The announcing launcher leaves the arguments as they were: it ends right away.
    EXPECT_EQ(TheApp().gameArgs.back(), L"-config \"" + SkuFile(L"1.0") + L"\"");
    EXPECT_TRUE(watcher.Seen().empty());
}

}  // namespace
