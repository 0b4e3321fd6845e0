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

TEST(HeldFolders, AHeldFolderCannotBeSwappedForALink) {
    TempFolder installation;
    ASSERT_TRUE(installation.WriteFile(L"Data\\Maps\\units.ini", std::string("old")));
    HeldFolders held;
    ASSERT_TRUE(held.HoldRoot(installation.Path()));
    ASSERT_TRUE(held.HoldFoldersOf(installation.PathOf(L"Data\\Maps\\units.ini")));
    // The attacker's swap at the seam: rename the checked folder away, to put a link in its place.
    for (const wchar_t* folder : {L"Data", L"Data\\Maps"}) {
        SCOPED_TRACE(std::wstring(folder).size());
        EXPECT_FALSE(MoveFileExW(installation.PathOf(folder).c_str(), installation.PathOf(L"moved").c_str(), 0));
        EXPECT_TRUE(PathExists(installation.PathOf(L"Data\\Maps\\units.ini")));
    }
    // Files inside stay free to change: the update itself moves them.
    EXPECT_TRUE(MoveFileExW(installation.PathOf(L"Data\\Maps\\units.ini").c_str(),
                            installation.PathOf(L"Data\\Maps\\units.ini.old~").c_str(), 0));
    held.Release();
    EXPECT_TRUE(MoveFileExW(installation.PathOf(L"Data").c_str(), installation.PathOf(L"moved").c_str(), 0))
        << "released folders can be renamed again";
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

TEST(HeldFolders, ALinkAtAScratchNameIsRemovedAsTheLink) {
    TempFolder installation;
    TempFolder outside;
    ASSERT_TRUE(outside.WriteFile(L"keep.txt", std::string("keep")));
    const std::wstring link = installation.PathOf(L"terrain.big.new~");
    if (!MakeFolderLink(link, outside.Path())) GTEST_SKIP() << "no link could be made here";
    EXPECT_TRUE(RemoveLinkAt(link));
    EXPECT_FALSE(IsLinkAt(link));
    EXPECT_FALSE(PathExists(link));
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"keep.txt")), "keep");
    // Nothing to remove: a plain file or nothing at all.
    ASSERT_TRUE(installation.WriteFile(L"plain.txt", std::string("x")));
    EXPECT_TRUE(RemoveLinkAt(installation.PathOf(L"plain.txt")));
    EXPECT_TRUE(PathExists(installation.PathOf(L"plain.txt")));
    EXPECT_TRUE(RemoveLinkAt(installation.PathOf(L"missing")));
}

}  // namespace
