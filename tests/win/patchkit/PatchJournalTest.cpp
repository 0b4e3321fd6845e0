// The commit's journal on the disk: a commit that finds a journal already standing in its folder (another
// commit's, running or interrupted and not undone) never writes over it or removes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "patchkit/PatchJournal.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(PatchJournal, ACommitLeavesAJournalThatStandsAsItIs) {
    TempFolder installation;
    const std::string journal = "patchw32 journal 1\r\nS Data\\units.ini\r\nend\r\n";
    ASSERT_TRUE(installation.WriteFile(L"patchw32.journal~", journal));
    ASSERT_TRUE(installation.WriteFile(L"Data\\units.ini.old~", std::string("set aside")));
    ASSERT_TRUE(installation.WriteFile(L"Data\\terrain.big", std::string("old")));
    const CommitFile file = CommitFileOf(installation.Path(), MoveKind::Replace, "Data\\terrain.big");
    ASSERT_TRUE(installation.WriteFile(L"Data\\terrain.big.new~", std::string("new")));
    EXPECT_TRUE(JournalStandsIn(installation.Path()));

    std::string failure;
    EXPECT_FALSE(CommitPreparedFiles(installation.Path(), {file}, failure));
    EXPECT_EQ(failure.rfind("the patch journal cannot be written", 0), 0u) << failure;
    EXPECT_EQ(ReadFileBytes(installation.PathOf(L"patchw32.journal~")), journal);
    EXPECT_EQ(ReadFileBytes(installation.PathOf(L"Data\\units.ini.old~")), "set aside");
    EXPECT_EQ(ReadFileBytes(file.target), "old");
    EXPECT_EQ(ReadFileBytes(file.made), "new");

    ASSERT_TRUE(DeleteFileW(installation.PathOf(L"patchw32.journal~").c_str()));
    EXPECT_FALSE(JournalStandsIn(installation.Path()));
    EXPECT_TRUE(CommitPreparedFiles(installation.Path(), {file}, failure)) << failure;
    EXPECT_EQ(ReadFileBytes(file.target), "new");
}

}  // namespace
