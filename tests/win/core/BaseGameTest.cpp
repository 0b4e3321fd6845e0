// The base-game check against the real registry of the test prefix and real files.
#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/core/Startup.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/text/StringManager.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

namespace {

// Bit flags for the three files a base-game installation needs. MakeInstallation writes each file
// whose bit is set, so kAllFiles (7) gives a complete folder and 0 gives an empty one.
enum BaseFiles : unsigned {
    kProgram = 1,
    kGameData = 2,
    kShaders = 4,
    kAllFiles = kProgram | kGameData | kShaders,
};

// The text is a format with a conversion that has no argument: the message must show it as written.
constexpr wchar_t kNoBaseGameText[] = L"Install the base game first: 100%% sure %s";
// Compared with kNoBaseGameText, only the doubled %% becomes a single %; the %s, which has no
// argument, appears unchanged.
constexpr wchar_t kNoBaseGameShown[] = L"Install the base game first: 100% sure %s";

class VerifyBaseGameTest : public CleanRegistryTest {
protected:
    // Loads a string table that holds only the NoBaseGame message, so the message box's text is
    // known; TearDown unloads it by the same path.
    void SetUp() override {
        CleanRegistryTest::SetUp();
        stringsPath_ = folder_.PathOf(L"english.csf");
        ASSERT_TRUE(folder_.WriteFile(L"english.csf", MakeCsf({{"Launcher:NoBaseGame", kNoBaseGameText}})));
        ASSERT_TRUE(TheStringManager().Load(stringsPath_));
    }
    void TearDown() override {
        TheStringManager().Unload(stringsPath_);
        CleanRegistryTest::TearDown();
    }

    // An installation folder of the base game holding the chosen files.
    std::wstring MakeInstallation(const std::wstring& name, unsigned files) {
        EXPECT_TRUE(folder_.MakeFolder(name));
        const struct {
            unsigned flag;
            const wchar_t* path;
        } kFiles[] = {{kProgram, L"\\ivl3.exe"},
                      {kGameData, L"\\RetailExe\\1.0\\ivl3game.dat"},
                      {kShaders, L"\\Core\\1.0\\Shaders.big"}};
        for (const auto& file : kFiles) {
            if (files & file.flag) {
                EXPECT_TRUE(folder_.WriteFile(name + file.path, std::string("x")));
            }
        }
        return folder_.PathOf(name);
    }

    TempFolder folder_;
    std::wstring stringsPath_;
};

struct BaseGameCase {
    const char* name;
    int machineFiles;  // -1: no machine-wide value
    int userFiles;     // -1: no value of the user's
    bool installed;
};

// Traced for the fourth case: the machine path lacks the shaders while the user's path is
// complete, and the expected result is false, so the machine value is used and the user's is not
// consulted.
const BaseGameCase kCases[] = {
    {"machine-wide installation", kAllFiles, -1, true},
    {"installation known only to the user", -1, kAllFiles, true},
    {"no installation path anywhere", -1, -1, false},
    {"the machine-wide path wins over the user's", kProgram | kGameData, kAllFiles, false},
    {"program missing", kGameData | kShaders, -1, false},
    {"game data missing", kProgram | kShaders, -1, false},
    {"shaders missing", kProgram | kGameData, -1, false},
    {"empty installation folder", 0, -1, false},
};

TEST_F(VerifyBaseGameTest, AcceptsOnlyAnInstallationWithItsThreeFiles) {
    int n = 0;
    for (const BaseGameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // All cases run in one test, so each case clears the keys first; otherwise values from the
        // previous case would still be there.
        DeleteInstallationKeys();
        // A numbered suffix gives each case its own folders, so files written for an earlier case
        // never count for a later one.
        const std::wstring suffix = std::to_wstring(++n);
        if (c.machineFiles >= 0) {
            ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kBaseGameKey, L"InstallPath",
                                   MakeInstallation(L"machine" + suffix, c.machineFiles)));
        }
        if (c.userFiles >= 0) {
            ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kBaseGameKey, L"InstallPath",
                                   MakeInstallation(L"user" + suffix, c.userFiles)));
        }

        // The watcher is created before the call, so any message box the check shows is recorded.
        MessageBoxWatcher watcher;
        EXPECT_EQ(VerifyBaseGame(), c.installed);
        const std::vector<SeenMessageBox> seen = watcher.Seen();
        if (c.installed) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // On failure exactly one message box is expected: no caption, no owner window and only an
        // OK button.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, L"");
        EXPECT_EQ(seen[0].text, kNoBaseGameShown);
        EXPECT_FALSE(seen[0].hasOwner);
        EXPECT_EQ(seen[0].buttons, (std::vector<int>{IDOK}));
    }
}

// No installation keys are written, so the check fails and the message appears; the second table's
// text for the same name is the one expected.
TEST_F(VerifyBaseGameTest, LongTextIsCutToTheMessageBuffer) {
    const std::wstring longText(700, L'w');
    const std::wstring longPath = folder_.PathOf(L"long.csf");
    ASSERT_TRUE(folder_.WriteFile(L"long.csf", MakeCsf({{"Launcher:NoBaseGame", longText}})));
    ASSERT_TRUE(TheStringManager().Load(longPath));

    MessageBoxWatcher watcher;
    EXPECT_FALSE(VerifyBaseGame());
    // Unloaded right after the call, so only the fixture's table is left for TearDown to unload.
    TheStringManager().Unload(longPath);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    // The 700-character text is expected cut to its first 511 characters.
    EXPECT_EQ(seen[0].text, std::wstring(511, L'w'));
}

}  // namespace
