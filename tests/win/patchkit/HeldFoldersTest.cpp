// The folders on the way to an update's files, held from their check to their use: while held, none can
// be renamed and swapped for a link (the seam between checking a path and using it is closed); a link on
// the way is refused; a link at a scratch name is removed as the link, never what it leads to.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "patchkit/HeldFolders.h"
#include "tests/support/FolderLink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FileTree.h"

namespace {

// Renaming a folder, the first step of swapping it for a link, opens it for deletion: while it is held
// that open is refused. (Wine renames folders without that open, so the open itself is what is tested.)
bool CanOpenForDeletion(const std::wstring& folder) {
    HANDLE raw = CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    CloseHandle(raw);
    return true;
}

TEST(HeldFolders, AHeldFolderCannotBeSwappedForALink) {
    TempFolder installation;
    ASSERT_TRUE(installation.WriteFile(L"Data\\Maps\\units.ini", std::string("old")));
    const std::wstring folders[] = {installation.PathOf(L"Data"), installation.PathOf(L"Data\\Maps")};
    HeldFolders held;
    ASSERT_TRUE(held.HoldRoot(installation.Path()));
    ASSERT_TRUE(held.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\units.ini")));
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(folder.size());
        EXPECT_FALSE(CanOpenForDeletion(folder));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Files inside stay free to change: the update itself moves them.
    EXPECT_TRUE(MoveFileExW(installation.PathOf(L"Data\\Maps\\units.ini").c_str(),
                            installation.PathOf(L"Data\\Maps\\units.ini.old~").c_str(), 0));
    held.Release();
    for (const std::wstring& folder : folders) EXPECT_TRUE(CanOpenForDeletion(folder)) << "released, still held";
}

TEST(HeldFolders, APathThroughALinkIsRefused) {
    TempFolder installation;
    TempFolder outside;
    ASSERT_TRUE(outside.WriteFile(L"units.ini", std::string("keep")));
    ASSERT_TRUE(installation.MakeFolder(L"Data"));
    const std::wstring link = installation.PathOf(L"Data\\Maps");
    if (!MakeFolderLink(link, outside.Path())) GTEST_SKIP() << "no link could be made here";
    HeldFolders held;
    ASSERT_TRUE(held.HoldRoot(installation.Path()));
    EXPECT_FALSE(held.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\units.ini")));
    EXPECT_FALSE(held.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\New\\file.txt")));
    // Not yet there: made later as a plain folder, then held.
    EXPECT_TRUE(held.HoldFoldersOf(installation.PathOf(L"Data\\New\\file.txt")));
    // Outside the root, or the root itself, is never a path below it.
    EXPECT_FALSE(held.HoldFoldersOf(outside.PathOf(L"units.ini")));
    EXPECT_FALSE(held.HoldFoldersOf(installation.Path()));
    EXPECT_TRUE(IsLinkAt(link));
    EXPECT_FALSE(IsLinkAt(installation.PathOf(L"Data")));
    EXPECT_FALSE(IsLinkAt(installation.PathOf(L"missing")));
    held.Release();
    RemoveFolderLink(link);
}

// A link at a scratch name: a link to a file is removed as the link; a link to a folder is removed or
// left, as the system allows, and stays reported as a link. What either leads to is never touched.
TEST(HeldFolders, ALinkAtAScratchNameIsRemovedAsTheLink) {
    TempFolder installation;
    TempFolder outside;
    ASSERT_TRUE(outside.WriteFile(L"keep.txt", std::string("keep")));
    const std::wstring fileLink = installation.PathOf(L"units.ini.new~");
    if (!MakeFileLink(fileLink, outside.PathOf(L"keep.txt"))) GTEST_SKIP() << "no link could be made here";
    EXPECT_TRUE(IsLinkAt(fileLink));
    EXPECT_TRUE(RemoveLinkAt(fileLink));
    EXPECT_FALSE(PathExists(fileLink));
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"keep.txt")), "keep");

    const std::wstring folderLink = installation.PathOf(L"terrain.big.new~");
    ASSERT_TRUE(MakeFolderLink(folderLink, outside.Path()));
    EXPECT_EQ(RemoveLinkAt(folderLink), !IsLinkAt(folderLink));
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"keep.txt")), "keep");
    if (PathExists(folderLink)) RemoveFolderLink(folderLink);

    // Nothing to remove: a plain file or nothing at all.
    ASSERT_TRUE(installation.WriteFile(L"plain.txt", std::string("x")));
    EXPECT_FALSE(IsLinkAt(installation.PathOf(L"plain.txt")));
    EXPECT_TRUE(RemoveLinkAt(installation.PathOf(L"plain.txt")));
    EXPECT_TRUE(PathExists(installation.PathOf(L"plain.txt")));
    EXPECT_TRUE(RemoveLinkAt(installation.PathOf(L"missing")));
}

}  // namespace
