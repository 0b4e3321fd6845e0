// The update hand-over: a list with "patch_self", or any update on Windows 7, makes the launcher start the
// update helper (LauncherSupport.dat beside it) and end; the helper's copy, in an administrators-only
// folder under the installation that the registry names, runs the update, and when it has ended the helper removes it
// and starts the installed launcher again with "-ui", whose menu opens. On Windows XP without "patch_self" the same
// list is applied by the launcher itself. A user without full rights gets the elevation prompt for the updating copy
// only.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "base/ScopedWin.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FileTree.h"
#include "tests/support/TimeLimit.h"

namespace {

constexpr DWORD kHandOverLimitMs = 30000;
constexpr DWORD kEndLimitMs = 10000;

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring ProgramOf(DWORD processId) {
    ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return L"";
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = static_cast<DWORD>(std::size(path));
    return QueryFullProcessImageNameW(process.get(), 0, path, &size) ? path : L"";
}

struct MenuSearch {
    std::wstring program;
    HWND found = nullptr;
};

// The menu window of a launcher process started from that program file.
BOOL CALLBACK FindMenuOf(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<MenuSearch*>(parameter);
    if (!IsWindowVisible(window) || ClassNameOf(window) != kMenuClass) return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (!SamePath(ProgramOf(processId), search->program)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND MenuOfProgram(const std::wstring& program) {
    MenuSearch search{program, nullptr};
    EnumWindows(FindMenuOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits for the end of a process, if it still runs.
void WaitForEnd(DWORD processId) {
    ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (process.get() != nullptr) {
        EXPECT_EQ(WaitForSingleObject(process.get(), ScaledLimit(kEndLimitMs)), WAIT_OBJECT_0);
    }
}

// Launcher copies that the update helper left below a folder.
int LauncherCopiesBelow(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    std::unique_ptr<void, decltype(&FindClose)> closer(listing, &FindClose);
    int count = 0;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += LauncherCopiesBelow(JoinPath(folder, name));
        else if (SamePath(name, L"IVL3EP1.exe"))
            ++count;
    } while (FindNextFileW(listing, &entry));
    return count;
}

// The update helper's copy folders left in the installation.
int CopyFoldersIn(const std::wstring& installation) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(JoinPath(installation, L"ivl3update-*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return count;
}

struct HandOverCase {
    const char* name;
    const wchar_t* windowsVersion;
    bool patchSelf;
    bool handsOver;
    bool filteredUser = false;  // started with a filtered administrator's token: the helper asks to elevate
};

std::string NameOfCase(const ::testing::TestParamInfo<HandOverCase>& info) {
    return info.param.name;
}

}  // namespace

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, UpdatesAndOpensTheInstalledLaunchersMenu) {
    const HandOverCase& c = GetParam();
    FixtureInstallation fixture;
    HttpServedUpdate scene(fixture);
    ASSERT_TRUE(scene.Ready());
    LauncherWindowsVersion version(c.windowsVersion);
    UpdateSource update("IVL3EP1", "english", "1.0");
    if (c.patchSelf) update.AddLocal(OpPatchSelf, "launcher");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    ASSERT_TRUE(scene.Serve(update));

    ScopedHandle user(c.filteredUser ? NewFilteredUserToken() : nullptr);
    if (c.filteredUser) ASSERT_TRUE(user) << "no filtered token to start the launcher with";
    HANDLE own = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own));
    ScopedHandle ownToken(own);
    const int userElevation = ElevationTypeOfToken(c.filteredUser ? user.get() : own);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk, {}, user.get());
    if (!c.handsOver) {
        ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
        EXPECT_TRUE(run.menuShown);
        EXPECT_EQ(LauncherCopiesBelow(fixture.TempDir()), 0);
        EXPECT_EQ(CopyFoldersIn(fixture.LauncherDir()), 0);
        EXPECT_TRUE(IsUpdated11(fixture));
        return;
    }
    // The launcher itself only hands over and ends.
    ExpectQuietEnd(run.outcome, 0);
    EXPECT_FALSE(run.menuShown);
    HWND menu = nullptr;
    std::wstring updaterProgram;  // read while the updating copy still runs
    const bool menuCame = WaitUntil(
        [&] {
            desk.AnswerWaitingBoxes();
            if (updaterProgram.empty() && !desk.Seen().empty()) updaterProgram = ProgramOf(desk.Seen()[0].processId);
            return (menu = MenuOfProgram(fixture.LauncherExe())) != nullptr;
        },
        kHandOverLimitMs);
    ASSERT_TRUE(menuCame) << "the installed launcher's menu did not open after the hand-over";
    DWORD menuProcess = 0;
    GetWindowThreadProcessId(menu, &menuProcess);
    // The menu runs with the rights of the user who started the launcher, whatever the update needed.
    EXPECT_EQ(ElevationTypeOfProcess(menuProcess), userElevation);
    PostClose(menu);
    WaitUntil(
        [&] {
            desk.AnswerWaitingBoxes();
            return !IsWindow(menu);
        },
        kEndLimitMs);
    WaitForEnd(menuProcess);

    ASSERT_EQ(desk.Texts(), std::vector<std::wstring>{English("Launcher:PatchSuccessful")});
    const DWORD updater = desk.Seen()[0].processId;
    EXPECT_NE(updater, menuProcess);
    WaitForEnd(updater);
    EXPECT_EQ(LauncherCopiesBelow(fixture.TempDir()), 0) << "a launcher copy was made in the temporary folder";
    EXPECT_EQ(CopyFoldersIn(fixture.LauncherDir()), 0) << "the helper left its launcher copy behind";
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(fixture.Game().Starts().empty()) << "the relaunched launcher started the game";
    // The copy that ran the update lay in a folder of its own under the installation, never in one the
    // user can write.
    const std::wstring copyFolders = JoinPath(fixture.LauncherDir(), L"ivl3update-");
    EXPECT_TRUE(updaterProgram.size() > copyFolders.size() &&
                CompareStringOrdinal(updaterProgram.c_str(), static_cast<int>(copyFolders.size()), copyFolders.c_str(),
                                     -1, TRUE) == CSTR_EQUAL)
        << "the update ran in " << updaterProgram;
}

INSTANTIATE_TEST_SUITE_P(Update, HandOver,
                         ::testing::Values(HandOverCase{"PatchSelfOnWindowsXp", L"winxp", true, true},
                                           HandOverCase{"AnyUpdateOnWindows7", L"win7", false, true},
                                           HandOverCase{"WindowsXpRunsItInProcess", L"winxp", false, false},
                                           HandOverCase{"FilteredUserOnWindows7", L"win7", false, true, true}),
                         NameOfCase);
