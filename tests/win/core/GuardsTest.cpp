// The UI and game guards: real named mutexes of this session.
#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/app/Guards.h"
#include "launcher/app/LauncherApp.h"

namespace {

struct GuardCase {
    const char* name;
    const char* objectName;
    bool (*acquire)();
    void (*release)();
    void* LauncherApp::*field;
};

const GuardCase kGuards[] = {
    {"UI guard", "QV_RTS_LAUNCHER_UI_MUTEX", AcquireUiGuard, ReleaseUiGuard, &LauncherApp::uiMutex},
    {"game guard", "QV_RTS_LAUNCHER_GAME_MUTEX", AcquireGameGuard, ReleaseGameGuard, &LauncherApp::gameMutex},
};

TEST(Guards, NewThenExistingThenGoneWithTheLastHandle) {
    for (const GuardCase& c : kGuards) {
        SCOPED_TRACE(c.name);
        LauncherApp& app = TheApp();
        ASSERT_TRUE(c.acquire());
        void* first = app.*c.field;
        ASSERT_NE(first, nullptr);

        // While a handle is open the guard exists: a second acquire sees it, and still keeps a handle.
        EXPECT_FALSE(c.acquire());
        EXPECT_NE(app.*c.field, nullptr);
        EXPECT_NE(app.*c.field, first);

        c.release();
        EXPECT_EQ(app.*c.field, nullptr);
        CloseHandle(first);

        // Every handle is closed: the guard is gone, so the next one is new again.
        EXPECT_TRUE(c.acquire());
        c.release();
    }
}

TEST(Guards, ExistingObjectOfThatNameCountsAsTaken) {
    for (const GuardCase& c : kGuards) {
        SCOPED_TRACE(c.name);
        HANDLE other = CreateMutexA(nullptr, FALSE, c.objectName);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(c.acquire());
        c.release();
        CloseHandle(other);
    }
}

TEST(Guards, GameGuardPresenceFollowsItsHandles) {
    EXPECT_FALSE(IsGameGuardPresent());
    ASSERT_TRUE(AcquireGameGuard());
    EXPECT_TRUE(IsGameGuardPresent());
    ReleaseGameGuard();
    EXPECT_FALSE(IsGameGuardPresent());
}

TEST(Guards, GameGuardOfAnotherHolderIsPresent) {
    HANDLE other = CreateMutexA(nullptr, FALSE, "QV_RTS_LAUNCHER_GAME_MUTEX");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(IsGameGuardPresent());
    CloseHandle(other);
    EXPECT_FALSE(IsGameGuardPresent());
}

TEST(Guards, UiGuardDoesNotMakeTheGameGuardPresent) {
    ASSERT_TRUE(AcquireUiGuard());
    EXPECT_FALSE(IsGameGuardPresent());
    ReleaseUiGuard();
}

}  // namespace
