// Folder and path helpers on the real file system of the test prefix.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "launcher/config/Paths.h"
#include "launcher/text/FileSystem.h"
#include "tests/win/support/TempFolder.h"
#include "tests/win/support/TestRegistry.h"

namespace {

TEST(PathsTest, ExeDirectoryIsTheTestProgramsFolder) {
    std::wstring folder = GetExeDirectory();
    ASSERT_FALSE(folder.empty());
    // The folder comes back without a trailing backslash, so callers add one, as the next check
    // does.
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_TRUE(FileSystem::PathExists(folder + L"\\win_config_tests.exe")) << folder;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(PathsTest, CombineInsertsOneSeparatorAndCanonicalises) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* more;
        const wchar_t* expected;
    };
    // Covers a missing separator, a trailing separator kept single, ".." resolved against the
    // folder, and an empty folder that yields the second part alone.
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
    // 3 + 200 + 1 + 50 = 254 characters fit, but 3 + 200 + 1 + 100 = 304 do not and give an empty
    // string, as does a 403-character folder.
    EXPECT_EQ(CombinePath(folder, std::wstring(50, L'b')).size(), 3u + 200 + 1 + 50);
    EXPECT_EQ(CombinePath(folder, std::wstring(100, L'b')), L"");
    EXPECT_EQ(CombinePath(L"C:\\" + std::wstring(400, L'a'), L"b"), L"");
}

TEST(PathsTest, LocalisedAssetIsPreferred) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\german_splash.bmp", std::string("BM")));
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\splash.bmp", std::string("BM")));
    EXPECT_EQ(ResolveLauncherFileIn(dir.Path(), L"german", L"splash.bmp"), dir.Path() + L"\\launcher\\german_splash.bmp");
}

TEST(PathsTest, PlainAssetIsTheFallbackWhetherItExistsOrNot) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\german_splash.bmp", std::string("BM")));
    EXPECT_EQ(ResolveLauncherFileIn(dir.Path(), L"english", L"splash.bmp"), dir.Path() + L"\\Launcher\\splash.bmp");
    // ivl.bmp exists in no form, yet the plain path is returned; a localized file is preferred
    // only when it exists.
    EXPECT_EQ(ResolveLauncherFileIn(dir.Path(), L"german", L"ivl.bmp"), dir.Path() + L"\\Launcher\\ivl.bmp");
}

class UserFoldersTest : public CleanRegistryTest {};

// Without the installation's keys the process table keeps its default folder names.
TEST_F(UserFoldersTest, UserDataAndReplayFoldersLieInTheDocuments) {
    // CSIDL_PERSONAL is the user's Documents folder; TRUE creates it if it is missing.
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE));
    std::wstring userData = std::wstring(documents) + L"\\Ironvale 3 Emberfall";
    EXPECT_EQ(GetUserDataFolder(), userData);
    EXPECT_EQ(GetReplayFolder(), userData + L"\\Replays");
}

}  // namespace
