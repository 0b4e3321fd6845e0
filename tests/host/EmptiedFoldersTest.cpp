// The engine's folder rule, applied to a folder on the disk with the passes of patchw32.dll: the folders
// of the old tree that its deleted files leave empty go, and nothing else does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patchkit/EmptiedFolders.h"
#include "patchkit/FolderPatcherHost.h"
#include "patchkit/PatchBuilder.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::TempFolder;
using fixtures::ToBytes;
namespace fs = std::filesystem;

TEST(EmptiedFoldersTest, DeeperFoldersComeFirstEachOnce) {
    const std::vector<std::pair<std::string, PatchChange>> changes = {{"Data\\Maps\\Old\\a.map", PatchChange::Delete},
                                                                      {"Data\\Maps\\b.map", PatchChange::Delete},
                                                                      {"Data\\new.txt", PatchChange::Add},
                                                                      {"root.txt", PatchChange::Delete}};
    std::vector<PatchRecord> records;
    for (const auto& [path, change] : changes) {
        records.emplace_back();
        records.back().path = path;
        records.back().change = change;
    }
    EXPECT_EQ(FoldersOfDeletedFiles(records), (std::vector<std::string>{"Data\\Maps\\Old", "Data\\Maps", "Data"}));
}

TEST(EmptiedFoldersTest, AppliedPatchRemovesOnlyTheOldTreesEmptiedFolders) {
    TempFolder folder;
    folder.Write("old/Data/Maps/Old/a.map", ToBytes("a"));
    folder.Write("old/Data/Maps/b.map", ToBytes("b"));
    folder.Write("old/Data/Keep/c.txt", ToBytes("c"));
    folder.Write("old/Data/Shared/d.txt", ToBytes("d"));
    folder.Write("old/game.dat", ToBytes("1.1"));
    folder.Write("new/Data/Shared/e.txt", ToBytes("e"));
    folder.Write("new/game.dat", ToBytes("1.2"));
    std::vector<uint8_t> patch;
    std::string error;
    ASSERT_TRUE(BuildTreePatch(folder.Narrow("old"), folder.Narrow("new"), patch, error)) << error;
    folder.Write("update.ivp", patch);

    // The player's installation: the old tree, a save the player put into one of its folders, and an
    // empty folder of the player's own.
    fs::copy(folder.Path("old"), folder.Path("game"), fs::copy_options::recursive);
    folder.Write("game/Data/Keep/player.sav", ToBytes("mine"));
    fs::create_directories(folder.Path("game/Data/Mods"));
    ASSERT_TRUE(ApplyPatchToFolder(folder.Narrow("update.ivp"), folder.Narrow("game"), false, error)) << error;

    struct Case {
        const char* path;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"game/Data/Maps/Old", false},  // emptied, and its folder too
        {"game/Data/Maps", false},
        {"game/Data/Keep/player.sav", true},  // emptied of the old files, but the player's file stays
        {"game/Data/Shared/e.txt", true},     // a folder the new version still uses
        {"game/Data/Mods", true},             // the player's own folder, empty, is not the patch's
        {"game/game.dat", true},
    };
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder.Path(c.path)), c.exists) << c.path;
}

}  // namespace
