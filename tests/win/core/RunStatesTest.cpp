// The message pump and the menu state when another launcher already shows its menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "launcher/app/Guards.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/app/MessagePump.h"
#include "launcher/core/RunStates.h"
#include "tests/support/HiddenTestWindow.h"

using enum RunState;

namespace {

std::vector<UINT> received;

// Records every WM_APP-range message; the first one posts a follow-up while it is being dispatched.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP && message < WM_APP + 10) {
        received.push_back(message);
        if (message == WM_APP) PostMessageW(window, WM_APP + 9, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool AppMessageWaiting() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_APP, WM_APP + 10, PM_NOREMOVE) != 0;
}

TEST(PumpMessages, DispatchesEveryQueuedMessageIncludingOnesPostedMeanwhile) {
    HiddenTestWindow window(L"CoreTestPumpWindow", RecordingProcedure);
    ASSERT_NE(window.get(), nullptr);
    PumpMessages();  // whatever creating the window queued
    received.clear();

    ASSERT_TRUE(PostMessageW(window.get(), WM_APP, 0, 0));
    ASSERT_TRUE(PostMessageW(window.get(), WM_APP + 1, 0, 0));
    ASSERT_TRUE(PostMessageW(window.get(), WM_APP + 2, 0, 0));
    PumpMessages();

    EXPECT_EQ(received, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_APP + 2, WM_APP + 9}));
    EXPECT_FALSE(AppMessageWaiting());
}

TEST(PumpMessages, RemovesThreadMessagesToo) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 0, 0));
    ASSERT_TRUE(AppMessageWaiting());
    PumpMessages();
    EXPECT_FALSE(AppMessageWaiting());
}

TEST(PumpMessages, ReturnsOnAnEmptyQueue) {
    HiddenTestWindow window(L"CoreTestPumpWindow", RecordingProcedure);
    PumpMessages();
    received.clear();
    // Nothing is queued: a pump that waited for a message would never come back here.
    PumpMessages();
    EXPECT_TRUE(received.empty());
}

// Another launcher's menu: its UI guard made by hand and a hidden window of the menu's class.
TEST(MenuState, BringsTheOtherLaunchersMenuForwardAndEnds) {
    HANDLE otherGuard = CreateMutexA(nullptr, FALSE, "QV_RTS_LAUNCHER_UI_MUTEX");
    ASSERT_NE(otherGuard, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HiddenTestWindow otherMenu(L"RTS_GAME_LAUNCHER", DefWindowProcW);
    ASSERT_NE(otherMenu.get(), nullptr);
    ASSERT_FALSE(IsWindowVisible(otherMenu.get()));

    EXPECT_EQ(MenuState(), Exit);
    EXPECT_TRUE(IsWindowVisible(otherMenu.get()));
    EXPECT_EQ(GetForegroundWindow(), otherMenu.get());
    // This launcher keeps its handle to the existing guard.
    EXPECT_NE(TheApp().uiMutex, nullptr);

    ReleaseUiGuard();
    CloseHandle(otherGuard);
}

TEST(MenuState, EndsQuietlyWhenTheOtherLauncherHasNoMenuWindow) {
    HANDLE otherGuard = CreateMutexA(nullptr, FALSE, "QV_RTS_LAUNCHER_UI_MUTEX");
    ASSERT_NE(otherGuard, nullptr);
    ASSERT_EQ(FindWindowW(L"RTS_GAME_LAUNCHER", nullptr), nullptr);

    EXPECT_EQ(MenuState(), Exit);

    ReleaseUiGuard();
    CloseHandle(otherGuard);
}

}  // namespace
