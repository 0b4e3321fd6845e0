// The file and volume helpers of the FileSystem on the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/files/FileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

// PathExists reports true for a file and for a folder alike. The upper-case query matches
// "present.txt" because Windows path lookups ignore case by default. A name under a folder that
// does not exist reports false, and so does the empty path.
TEST(FileSystemWinTest, FilesAndFoldersExist) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"present.txt", std::string("x")));
    ASSERT_TRUE(dir.MakeFolder(L"folder"));
    EXPECT_TRUE(FileSystem::PathExists(dir.PathOf(L"present.txt")));
    EXPECT_TRUE(FileSystem::PathExists(dir.PathOf(L"folder")));
    EXPECT_TRUE(FileSystem::PathExists(dir.PathOf(L"PRESENT.TXT")));
    EXPECT_FALSE(FileSystem::PathExists(dir.PathOf(L"absent.txt")));
    EXPECT_FALSE(FileSystem::PathExists(dir.PathOf(L"absent\\present.txt")));
    EXPECT_FALSE(FileSystem::PathExists(L""));
}

// CreateFolder makes only the last component of the path. It returns false when that folder is
// already there. It also returns false when the parent is missing, and then it leaves no
// intermediate "Missing" folder behind, as the final check shows.
TEST(FileSystemWinTest, CreateFolderMakesOneLevel) {
    TempFolder dir;
    EXPECT_TRUE(FileSystem::CreateFolder(dir.PathOf(L"Replays")));
    // The attribute read confirms that a directory was made, not a plain file with that name.
    DWORD attributes = GetFileAttributesW(dir.PathOf(L"Replays").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FileSystem::CreateFolder(dir.PathOf(L"Replays")));  // already there
    EXPECT_FALSE(FileSystem::CreateFolder(dir.PathOf(L"Missing\\Child")));
    EXPECT_FALSE(FileSystem::PathExists(dir.PathOf(L"Missing")));
}


// The test script gives the prefix a drive with a label and names both here; elsewhere there may be no
// labelled volume to find.
TEST(FileSystemWinTest, VolumeIsFoundByItsLabelInAnyCase) {
    // Both values come from the environment. If either one is empty the test is skipped rather
    // than failed, because there may be no labelled volume to search.
    std::wstring letter = Environment(L"IVL3_TEST_DRIVE_LETTER");
    std::wstring label = Environment(L"IVL3_TEST_DRIVE_LABEL");
    if (letter.empty() || label.empty())
        GTEST_SKIP() << "IVL3_TEST_DRIVE_LETTER and IVL3_TEST_DRIVE_LABEL name no labelled drive";

    // Three case variants of the label are built. Mixed copies lower-case characters into the even
    // positions and keeps the odd ones as given, so a label "DATA" gives "data", "DATA" and
    // "dAtA".
    std::wstring lower = label;
    std::wstring upper = label;
    std::wstring mixed = label;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = lower[i];
    for (const std::wstring& asked : {label, lower, upper, mixed}) {
        wchar_t found = FileSystem::FindVolumeByLabel(asked);
        // Both letters pass through towupper, so FindVolumeByLabel may return the drive letter in
        // either case and still pass.
        EXPECT_EQ(towupper(found), towupper(letter[0])) << asked;
    }
}

// A label that no volume carries yields L'\0'. Appending "X" to the real label checks that a name
// which merely starts with an existing label is not taken as a match.
TEST(FileSystemWinTest, UnknownLabelGivesNoDrive) {
    EXPECT_EQ(FileSystem::FindVolumeByLabel(L"NO SUCH LABEL 7F3A"), L'\0');
    std::wstring label = Environment(L"IVL3_TEST_DRIVE_LABEL");
    if (!label.empty()) {
        EXPECT_EQ(FileSystem::FindVolumeByLabel(label + L"X"), L'\0');
    }
}

}  // namespace
