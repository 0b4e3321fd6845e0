// Where the update helper makes the launcher copy that runs elevated, and the access list it gets.
#include <gtest/gtest.h>

#include <string>

#include "support/CopyPlace.h"

namespace {

TEST(CopyPlace, MakesCopiesOnlyUnderAFullInstallationPath) {
    const struct {
        const wchar_t* installPath;
        const wchar_t* parent;  // null: refused
    } cases[] = {
        {L"C:\\Program Files\\Ironvale 3", L"C:\\Program Files\\Ironvale 3\\"},
        {L"C:\\Program Files\\Ironvale 3\\\\", L"C:\\Program Files\\Ironvale 3\\"},
        {L"d:\\Games", L"d:\\Games\\"},
        {L"C:\\", L"C:\\"},
        {L"\\\\server\\share\\Ironvale", L"\\\\server\\share\\Ironvale\\"},
        {L"", nullptr},
        {L"Ironvale 3", nullptr},         // relative: the current folder would decide
        {L"\\Games\\Ironvale", nullptr},  // the current drive would decide
        {L"C:Games", nullptr},            // relative to the drive's current folder
        {L"C:\\Games\\..\\Users\\me", nullptr},
        {L"C:\\Games\\. \\x", nullptr},
        {L"C:\\Games\\x:stream", nullptr},
        {L"C:/Games", nullptr},
        {L"\\\\?\\C:\\Games", nullptr},
        {L"\\\\.\\C:\\Games", nullptr},
        {L"C:\\Games\\*", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.installPath).size());
        std::wstring parent = L"left over";
        EXPECT_EQ(CopyParentOf(c.installPath, parent), c.parent != nullptr);
        EXPECT_EQ(parent, c.parent != nullptr ? c.parent : L"");
    }
    const std::wstring longest = L"C:\\" + std::wstring(kMaxCopyParentChars - 3, L'a');
    std::wstring parent;
    EXPECT_TRUE(CopyParentOf(longest, parent));
    EXPECT_FALSE(CopyParentOf(longest + L"a", parent));
}

TEST(CopyPlace, NamesNewFoldersSoThatCleaningUpTouchesNothingElse) {
    EXPECT_EQ(CopyFolderName(12, 345, 6), L"ivl3update-12-345-6");
    EXPECT_TRUE(IsCopyFolderName(CopyFolderName(4294967295ul, 4294967295ul, 15)));
    for (const wchar_t* other : {L"ivl3update-", L"ivl3update-1-2-x", L"ivl3update-1\\..", L"Data", L"patches",
                                 L"ivl3update-1-2-3.exe", L"xivl3update-1-2-3"})
        EXPECT_FALSE(IsCopyFolderName(other)) << std::wstring(other).size();
}

// Only administrators and SYSTEM may change what the elevated copy runs; the users may read and run it;
// nothing comes from the folder above. The list read back from the folder is checked on Windows.
TEST(CopyPlace, TheAccessListGivesTheUsersNoWriteAndInheritsNothing) {
    const std::wstring sddl = kCopyFolderSddl;
    EXPECT_EQ(sddl.rfind(L"D:P", 0), 0u) << "not protected from the parent's entries";
    EXPECT_NE(sddl.find(L"(A;OICI;FA;;;BA)"), std::wstring::npos);
    EXPECT_NE(sddl.find(L"(A;OICI;FA;;;SY)"), std::wstring::npos);
    EXPECT_NE(sddl.find(L"(A;OICI;FRFX;;;BU)"), std::wstring::npos);
    // Three entries, none for anyone else (a user's own SID, Everyone, Authenticated Users, Creator Owner).
    size_t entries = 0;
    for (size_t at = sddl.find(L'('); at != std::wstring::npos; at = sddl.find(L'(', at + 1)) ++entries;
    EXPECT_EQ(entries, 3u);
    for (const wchar_t* other : {L"S-1-5-21", L";WD)", L";AU)", L";CO)", L"FW", L"GA", L"GW"})
        EXPECT_EQ(sddl.find(other), std::wstring::npos) << std::wstring(other).size();
}

}  // namespace
