// Folder and path helpers on the real file system of the test prefix.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>

#include "launcher/files/FileSystem.h"
#include "launcher/install/Paths.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/LauncherFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

namespace {

// GetExeDirectory gives the folder without a trailing backslash, and the test program's own file
// must lie in it.
TEST(PathsTest, ExeDirectoryIsTheTestProgramsFolder) {
    std::wstring folder = GetExeDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_TRUE(FileSystem::PathExists(folder + L"\\win_install_tests.exe")) << folder;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Lets unique_ptr close a Win32 handle when its owner leaves scope.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using HandleOwner = std::unique_ptr<void, HandleCloser>;

// Full path of this test program, which the drive-root test copies.
std::wstring OwnProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Run only as the child of the test below, from a copy of this program at the root of a drive.
TEST(PathsTest, DISABLED_ExeDirectoryIsAsExpected) {
    // The expectation comes from the parent through the environment, since the child runs only
    // this test.
    wchar_t expected[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"IVL3_EXPECTED_EXE_DIRECTORY", expected, MAX_PATH), 0u);
    EXPECT_EQ(GetExeDirectory(), expected);
}

// A program at the root of a drive gets the drive's name, without the backslash.
TEST(PathsTest, ExeDirectoryAtADriveRootIsTheDriveName) {
    const std::wstring copy = L"C:\\ivl3_exe_directory_probe.exe";
    ASSERT_TRUE(CopyFileW(OwnProgram().c_str(), copy.c_str(), FALSE));
    // The child inherits the parent's environment, so setting it here passes the expected "C:" to
    // the child.
    ASSERT_TRUE(SetEnvironmentVariableW(L"IVL3_EXPECTED_EXE_DIRECTORY", L"C:"));
    // The filter picks the one disabled test, and --gtest_also_run_disabled_tests is needed
    // because tests named DISABLED_ are skipped otherwise.
    std::wstring commandLine = L"\"" + copy +
                               L"\" --gtest_filter=PathsTest.DISABLED_ExeDirectoryIsAsExpected"
                               L" --gtest_also_run_disabled_tests";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    // Stays 1 if the child never starts, so the exit-code check cannot pass by chance.
    DWORD exitCode = 1;
    if (started) {
        // Both owners close their handles when the block ends, after the exit code has been read.
        HandleOwner processHandle(process.hProcess);
        HandleOwner threadHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exitCode);
    }
    // The variable and the copy are removed before the assertions, which would return early on
    // failure.
    SetEnvironmentVariableW(L"IVL3_EXPECTED_EXE_DIRECTORY", nullptr);
    DeleteFileW(copy.c_str());
    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode, 0u);
}

TEST(PathsTest, CombineInsertsOneSeparatorAndCanonicalises) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* more;
        const wchar_t* expected;
    };
    // Exactly one backslash joins the parts whether or not the folder ends in one. ".." is
    // resolved, and an empty folder returns the second part unchanged.
    const Case cases[] = {
        {L"C:\\Games", L"Launcher\\splash.bmp", L"C:\\Games\\Launcher\\splash.bmp"},
        {L"C:\\Games\\", L"Launcher", L"C:\\Games\\Launcher"},
        {L"C:\\Games\\Old", L"..\\Launcher", L"C:\\Games\\Launcher"},
        {L"", L"Replays", L"Replays"},
    };
    for (const Case& c : cases) EXPECT_EQ(CombinePath(c.folder, c.more), c.expected) << c.folder << L" + " << c.more;
}

TEST(PathsTest, CombineGivesNothingBeyondTheBuffer) {
    std::wstring folder = L"C:\\" + std::wstring(200, L'a');
    // 3+200+1+50 = 254 characters come back whole. 3+200+1+100 = 304, and the 404-character folder
    // plus "b", do not fit, and the result is empty rather than cut short.
    EXPECT_EQ(CombinePath(folder, std::wstring(50, L'b')).size(), 3u + 200 + 1 + 50);
    EXPECT_EQ(CombinePath(folder, std::wstring(100, L'b')), L"");
    EXPECT_EQ(CombinePath(L"C:\\" + std::wstring(400, L'a'), L"b"), L"");
}

TEST(PathsTest, LocalisedAssetIsPreferred) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\german_splash.bmp", std::string("BM")));
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\splash.bmp", std::string("BM")));
    // The localised path is built with a lower-case "launcher" while the plain one uses
    // "Launcher", and the comparison is exact, so this casing is part of the result.
    EXPECT_EQ(ResolveLauncherFileIn(dir.Path(), L"german", L"splash.bmp"),
              dir.Path() + L"\\launcher\\german_splash.bmp");
}

TEST(PathsTest, PlainAssetIsTheFallbackWhetherItExistsOrNot) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\german_splash.bmp", std::string("BM")));
    // Without a file for the language, the plain path comes back even when nothing is there:
    // ivl.bmp was never written.
    EXPECT_EQ(ResolveLauncherFileIn(dir.Path(), L"english", L"splash.bmp"), dir.Path() + L"\\Launcher\\splash.bmp");
    EXPECT_EQ(ResolveLauncherFileIn(dir.Path(), L"german", L"ivl.bmp"), dir.Path() + L"\\Launcher\\ivl.bmp");
}

class UserFoldersTest : public CleanRegistryTest {};

// Without the installation's keys the process table keeps its default folder names.
TEST_F(UserFoldersTest, UserDataAndReplayFoldersLieInTheDocuments) {
    // The expected path is rebuilt from the documents folder; TRUE creates it if it is missing.
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE));
    std::wstring userData = std::wstring(documents) + L"\\Ironvale 3 Emberfall";
    // Uses the default leaf name "Ironvale 3 Emberfall" and the default "Replays" folder name that
    // GameConfig gives without keys.
    EXPECT_EQ(GetUserDataFolder(), userData);
    EXPECT_EQ(GetReplayFolder(), userData + L"\\Replays");
}

// The process-wide form takes the current language of the process; before a language is current it goes straight to the
// plain asset.
TEST_F(UserFoldersTest, ProcessWideResolveUsesTheCurrentLanguage) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\english.csf", MakeCsf({{"Test:Greeting", L"Hello"}})));
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\english_splash.bmp", std::string("BM")));
    // The test needs the process-wide language list to have no current language; one left by
    // another test would change the first result.
    ASSERT_EQ(TheLanguageList().Current(), nullptr);
    EXPECT_EQ(ResolveLauncherFile(dir.Path(), L"splash.bmp"), dir.Path() + L"\\Launcher\\splash.bmp");

    // Scan finds one language, from english.csf, and after it the english_ asset is preferred.
    // ivl.bmp has no english_ form and falls back to the plain path.
    ASSERT_EQ(TheLanguageList().Scan(dir.Path()), 1);
    EXPECT_EQ(ResolveLauncherFile(dir.Path(), L"splash.bmp"), dir.Path() + L"\\launcher\\english_splash.bmp");
    EXPECT_EQ(ResolveLauncherFile(dir.Path(), L"ivl.bmp"), dir.Path() + L"\\Launcher\\ivl.bmp");
}

}  // namespace
