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

// Renaming a folder, the first step of swapping it for a link, opens it for deletion.
bool CanOpenForDeletion(const std::wstring& folder) {
    HANDLE raw = CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    CloseHandle(raw);
    return true;
}

// Whether this system refuses to open a folder for deletion while another handle holds it without delete
// sharing (Windows does; Wine 8 does not check folders).
bool FoldersKeepTheirSharing(const TempFolder& parent) {
    const std::wstring probe = parent.PathOf(L"probe");
    if (!CreateDirectoryW(probe.c_str(), nullptr)) return false;
    HANDLE held = CreateFileW(probe.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool kept = held != INVALID_HANDLE_VALUE && !CanOpenForDeletion(probe);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    RemoveDirectoryW(probe.c_str());
    return kept;
}

// The seam between checking a path and using it: the folder is checked, then swapped for a link to a
// folder elsewhere that holds the same names. The hold taken at use sees the swap and refuses.
TEST(HeldFolders, AFolderSwappedForALinkAfterItsCheckIsRefusedAtUse) {
    TempFolder installation;
    TempFolder outside;
    ASSERT_TRUE(installation.WriteFile(L"Data\\Maps\\units.ini", std::string("old")));
    ASSERT_TRUE(outside.WriteFile(L"Maps\\units.ini", std::string("someone else's")));
    {
        HeldFolders checked;
        ASSERT_TRUE(checked.HoldRoot(installation.Path()));
        ASSERT_TRUE(checked.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\units.ini")));
    }
    ASSERT_TRUE(MoveFileExW(installation.PathOf(L"Data").c_str(), installation.PathOf(L"Data.gone").c_str(), 0));
    if (!MakeFolderLink(installation.PathOf(L"Data"), outside.Path())) GTEST_SKIP() << "no link could be made here";
    HeldFolders atUse;
    ASSERT_TRUE(atUse.HoldRoot(installation.Path()));
    EXPECT_FALSE(atUse.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\units.ini")));
    atUse.Release();
    RemoveFolderLink(installation.PathOf(L"Data"));
}

// Held from check to use, a folder cannot be opened for deletion, so it cannot be renamed and swapped;
// files inside stay free to change. Only where the system checks sharing on folders.
TEST(HeldFolders, AHeldFolderCannotBeOpenedForDeletion) {
    TempFolder installation;
    if (!FoldersKeepTheirSharing(installation)) GTEST_SKIP() << "this system does not check sharing on folders";
    ASSERT_TRUE(installation.WriteFile(L"Data\\Maps\\units.ini", std::string("old")));
    const std::wstring folders[] = {installation.PathOf(L"Data"), installation.PathOf(L"Data\\Maps")};
    HeldFolders held;
    ASSERT_TRUE(held.HoldRoot(installation.Path()));
    ASSERT_TRUE(held.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\units.ini")));
    for (const std::wstring& folder : folders) EXPECT_FALSE(CanOpenForDeletion(folder));
    EXPECT_TRUE(MoveFileExW(installation.PathOf(L"Data\\Maps\\units.ini").c_str(),
                            installation.PathOf(L"Data\\Maps\\units.ini.old~").c_str(), 0));
    held.Release();
    for (const std::wstring& folder : folders) EXPECT_TRUE(CanOpenForDeletion(folder));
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

// A link at a scratch name ("<name>.new~"), whether the system reports it as a link or not, is refused
// and left alone: what it leads to is never touched. A stray plain file is deleted.
TEST(HeldFolders, AScratchNameWithALinkIsRefused) {
    TempFolder installation;
    TempFolder outside;
    ASSERT_TRUE(outside.WriteFile(L"keep.txt", std::string("keep")));
    const std::wstring fileLink = installation.PathOf(L"units.ini.new~");
    if (!MakeFileLink(fileLink, outside.PathOf(L"keep.txt"))) GTEST_SKIP() << "no link could be made here";
    EXPECT_FALSE(IsPlainEntryAt(fileLink));
    EXPECT_FALSE(ClearScratchName(fileLink));
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"keep.txt")), "keep");
    RemoveFileLink(fileLink);

    const std::wstring folderLink = installation.PathOf(L"terrain.big.new~");
    ASSERT_TRUE(MakeFolderLink(folderLink, outside.Path()));
    EXPECT_TRUE(IsLinkAt(folderLink));
    EXPECT_FALSE(ClearScratchName(folderLink));
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"keep.txt")), "keep");
    RemoveFolderLink(folderLink);
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"keep.txt")), "keep");

    ASSERT_TRUE(installation.WriteFile(L"stray.new~", std::string("x")));
    EXPECT_FALSE(IsLinkAt(installation.PathOf(L"stray.new~")));
    EXPECT_TRUE(IsPlainEntryAt(installation.PathOf(L"stray.new~")));
    EXPECT_TRUE(ClearScratchName(installation.PathOf(L"stray.new~")));
    EXPECT_FALSE(PathExists(installation.PathOf(L"stray.new~")));
    EXPECT_TRUE(ClearScratchName(installation.PathOf(L"missing")));
}

}  // namespace
