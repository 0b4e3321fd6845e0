// Start-up pieces that work in-process: the system check, the file test, the marker window and the
// dialog class.
#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/app/LauncherApp.h"
#include "launcher/core/Startup.h"
#include "tests/support/TempFolder.h"

namespace {

// One row of the version table: the platform id and the major.minor pair given to
// IsSupportedVersion, and whether the launcher accepts them.
struct VersionCase {
    DWORD platform;
    DWORD major;
    DWORD minor;
    bool supported;
};

// On the NT platform the rows bracket the cut-off: 5.0 is refused and 5.1 is the first accepted
// version, so moving that boundary fails here. The Win32s and 9x rows are refused whatever their
// numbers.
const VersionCase kVersions[] = {
    {VER_PLATFORM_WIN32s, 3, 10, false},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false},  // 98
    {VER_PLATFORM_WIN32_WINDOWS, 5, 1, false},
    {VER_PLATFORM_WIN32_NT, 3, 51, false},
    {VER_PLATFORM_WIN32_NT, 4, 0, false},
    {VER_PLATFORM_WIN32_NT, 5, 0, false},  // 2000
    {VER_PLATFORM_WIN32_NT, 5, 1, true},   // XP
    {VER_PLATFORM_WIN32_NT, 5, 2, true},
    {VER_PLATFORM_WIN32_NT, 6, 0, true},
    {VER_PLATFORM_WIN32_NT, 6, 1, true},
    {VER_PLATFORM_WIN32_NT, 10, 0, true},
    {3, 1, 0, true},  // a platform not known here is let through
    {3, 4, 0, true},
};

TEST(IsSupportedOs, VersionRuleByTheTable) {
    for (const VersionCase& c : kVersions) {
        // SCOPED_TRACE names the failing row, since one loop checks every entry under a single
        // test.
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << ", " << c.major << "." << c.minor);
        EXPECT_EQ(IsSupportedVersion(c.platform, c.major, c.minor), c.supported);
    }
}

// Passes only when the version the process reports falls on the accepted side of the rule; the
// test name expects the prefix to report Windows 7.
TEST(IsSupportedOs, WinesDefaultWindows7IsSupported) {
    EXPECT_TRUE(IsSupportedOs());
}

// One lookup: the folder suffix joined after the scratch path and a backslash, the file pattern,
// and the expected result. The name is only for the trace.
struct FileCase {
    const wchar_t* name;
    const wchar_t* folder;  // below the scratch folder; empty for the scratch folder itself
    const wchar_t* file;
    bool exists;
};

// The test writes only ivl3.exe and Core\1.0\Shaders.big. So "Core" matches as a folder name, the
// wildcards match through ivl3.exe, and RetailExe does not exist at all.
const FileCase kFiles[] = {
    {L"a file", L"", L"ivl3.exe", true},
    {L"a wildcard", L"", L"*.exe", true},
    {L"a single-character wildcard", L"", L"ivl3.e?e", true},
    {L"a folder of that name", L"", L"Core", true},
    {L"a missing file", L"", L"ivl3game.dat", false},
    {L"a wildcard without match", L"", L"*.big", false},
    {L"a folder given with a trailing backslash", L"Core\\1.0\\", L"Shaders.big", true},
    {L"a file below a missing folder", L"RetailExe\\1.0\\", L"ivl3game.dat", false},
};

TEST(FileExistsIn, FindsByTheTable) {
    TempFolder scratch;
    ASSERT_TRUE(scratch.WriteFile(L"ivl3.exe", ""));
    ASSERT_TRUE(scratch.WriteFile(L"Core\\1.0\\Shaders.big", ""));
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        // Every folder string passed here ends in a backslash, so FileExistsIn must accept a
        // trailing separator before it appends the pattern.
        EXPECT_EQ(FileExistsIn(scratch.Path() + L"\\" + c.folder, c.file), c.exists);
    }
}

// 300 characters exceed MAX_PATH (260), so neither join can fit. The expected answer is not-found,
// never a shortened path that might still reach ivl3.exe.
TEST(FileExistsIn, PathTooLongToJoinIsNotFound) {
    TempFolder scratch;
    ASSERT_TRUE(scratch.WriteFile(L"ivl3.exe", ""));
    const std::wstring longFolder = scratch.Path() + L"\\" + std::wstring(300, L'x');
    EXPECT_FALSE(FileExistsIn(longFolder, L"ivl3.exe"));
    EXPECT_FALSE(FileExistsIn(scratch.Path(), std::wstring(300, L'y')));
}

TEST(CreateMarkerWindow, HiddenScreenSizedPopupFindableByClassAndTitle) {
    // The marker's class is registered under the application's instance, so it is set to this test
    // program's module first; GetClassInfoExW below queries that same module.
    TheApp().instance = GetModuleHandleW(nullptr);
    CreateMarkerWindow("Ivl3");

    // The name given is prefixed with "launcher_" and used as both class and title, so another
    // process can find the marker with FindWindowW.
    HWND marker = FindWindowW(L"launcher_Ivl3", L"launcher_Ivl3");
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(IsWindowVisible(marker));
    EXPECT_EQ(GetParent(marker), nullptr);
    EXPECT_NE(GetWindowLongW(marker, GWL_STYLE) & WS_POPUP, 0);
    EXPECT_NE(GetWindowLongW(marker, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(marker, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    // A window at 0,0 sized SM_CXSCREEN by SM_CYSCREEN covers the primary screen exactly, because
    // right and bottom are exclusive edges.
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));

    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"launcher_Ivl3", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.lpfnWndProc, DefWindowProcW);
    EXPECT_EQ(info.hCursor, nullptr);
    EXPECT_EQ(info.hbrBackground, nullptr);
    // Destroyed so later tests in this process find no stale marker; the class stays registered.
    DestroyWindow(marker);
}

TEST(RegisterDialogClass, HasTheStandardDialogAttributes) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    TheApp().instance = instance;
    // Registering a class name that is already registered fails, so any earlier registration in
    // this process is removed before the call under test.
    UnregisterClassW(L"RTS_GAME_LAUNCHER", instance);  // a class left over from another test
    RegisterDialogClass();

    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(instance, L"RTS_GAME_LAUNCHER", &info));
    EXPECT_EQ(info.style, 0x2808u);
    EXPECT_EQ(info.lpfnWndProc, DefDlgProcW);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 30);
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    LOGBRUSH brush = {};
    // GetObjectW returns the number of bytes it wrote, so a full LOGBRUSH proves the background is
    // a real brush object.
    ASSERT_EQ(GetObjectW(info.hbrBackground, sizeof(brush), &brush), static_cast<int>(sizeof(brush)));
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(brush.lbColor, GetSysColor(COLOR_BTNFACE));

    // Succeeding here also confirms the class was registered under this instance, and the class
    // does not carry over into other tests.
    EXPECT_TRUE(UnregisterClassW(L"RTS_GAME_LAUNCHER", instance));
}

}  // namespace
