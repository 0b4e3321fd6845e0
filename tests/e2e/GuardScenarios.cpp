// The UI guard across two real processes: this test process stands in for a launcher that shows its menu
// (it holds the guard and a hidden window of the menu's class), and a real launcher is started with "-ui".
#include <windows.h>

#include <gtest/gtest.h>

#include "base/ScopedWin.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"

namespace {

constexpr char kUiGuardName[] = "QV_RTS_LAUNCHER_UI_MUTEX";

// A hidden top-level window of the menu's class, as an open launcher menu would have. The runner pumps
// this thread's messages while it waits, so the other process's calls on the window are answered.
class StandInMenu {
public:
    StandInMenu() {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kMenuClass;
        registered_ = RegisterClassExW(&windowClass) != 0;
        window_ = CreateWindowExW(0, kMenuClass, L"stand-in menu", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    StandInMenu(const StandInMenu&) = delete;
    StandInMenu& operator=(const StandInMenu&) = delete;
    ~StandInMenu() {
        if (window_ != nullptr) DestroyWindow(window_);
        if (registered_) UnregisterClassW(kMenuClass, GetModuleHandleW(nullptr));
    }
    HWND get() const { return window_; }

private:
    bool registered_ = false;
    HWND window_ = nullptr;
};

}  // namespace

TEST(UiGuard, SecondMenuStartShowsTheOpenMenuAndEnds) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ScopedHandle guard(CreateMutexA(nullptr, FALSE, kUiGuardName));
    StandInMenu menu;
    ASSERT_TRUE(guard);
    ASSERT_NE(menu.get(), nullptr);
    ASSERT_FALSE(IsWindowVisible(menu.get()));
    ASSERT_NE(GetForegroundWindow(), menu.get());

    ExpectQuietEnd(fixture.RunLauncher(L"-ui"), 0);
    EXPECT_TRUE(IsWindowVisible(menu.get()));
    EXPECT_EQ(GetForegroundWindow(), menu.get());
}

TEST(UiGuard, WithoutTheGuardAnOpenWindowIsLeftAlone) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    StandInMenu menu;
    ASSERT_NE(menu.get(), nullptr);

    // Without the guard the launcher opens a menu of its own; the stand-in is never shown. The launcher's
    // menu is then closed as its close box would.
    BackgroundRun run(fixture.LauncherStart(L"-ui"));
    HWND own = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (own = TopWindowOf(run.ProcessId(), kMenuClass)) != nullptr; }, 15000));
    EXPECT_FALSE(IsWindowVisible(menu.get()));
    if (own != nullptr) PostClose(own);
    ExpectQuietEnd(run.Finish(15000), 0);
    EXPECT_FALSE(IsWindowVisible(menu.get()));
}

TEST(UiGuard, HeldWithoutAWindowTheLauncherStillEnds) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ScopedHandle guard(CreateMutexA(nullptr, FALSE, kUiGuardName));
    ASSERT_TRUE(guard);
    ExpectQuietEnd(fixture.RunLauncher(L"-ui"), 0);
}
