// GameConfig against real keys of the test prefix; every test builds its own table.
#include <gtest/gtest.h>

#include "launcher/config/GameConfig.h"
#include "launcher/config/RegistryKeys.h"
#include "tests/win/support/TestRegistry.h"

namespace {

class GameConfigTest : public CleanRegistryTest {};

// With nothing written, each getter returns its built-in default; 65536 is 0x10000.
TEST_F(GameConfigTest, MachineWithoutKeysGivesTheDefaults) {
    GameConfig config;
    EXPECT_STREQ(config.UserDataLeafName(), L"Ironvale 3 Emberfall");
    EXPECT_STREQ(config.ScreenshotsFolderName(), L"Screenshots");
    EXPECT_STREQ(config.ReplayFolderName(), L"Replays");
    EXPECT_STREQ(config.ProfileFolderName(), L"Profiles");
    EXPECT_STREQ(config.SaveFolderName(), L"Save");
    EXPECT_TRUE(config.UseLocalUserMaps());
    EXPECT_EQ(config.MapPackVersion(), 65536u);
    EXPECT_EQ(config.Version(), 65536u);
    EXPECT_EQ(config.Hash(), 0u);
    EXPECT_STREQ(config.Language(), "english");
    EXPECT_STREQ(config.BaseURL(), "http://updates.brightmoor.example/relaydex/ivl3_ep1");
    EXPECT_STREQ(config.InstallPath(), L"");
    EXPECT_STREQ(config.Readme(), L"");
    EXPECT_STREQ(config.DisplayName(), L"Ironvale 3 Emberfall");
}

TEST_F(GameConfigTest, ValuesComeFromTheInstallersKeys) {
    struct Text {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Text texts[] = {
        {L"UserDataLeafName", L"Leaf"},          {L"ScreenshotsFolderName", L"Shots"},
        {L"ReplayFolderName", L"MyReplays"},     {L"ProfileFolderName", L"People"},
        {L"SaveFolderName", L"Saved Games"},     {L"BaseURL", L"http://127.0.0.1:8080/base"},
        {L"InstallPath", L"C:\\Games\\Ivl3Ep1"}, {L"Readme", L"C:\\Games\\Ivl3Ep1\\Readme.txt"},
    };
    // Every text goes to the main key; only DisplayName goes to the second key, so the two keys
    // are checked as separate sources.
    for (const Text& text : texts) ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, text.name, text.value));
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"UseLocalUserMaps", 0));
    // Each number differs from its default (0x10000 or 0), so a getter that ignored its value
    // would fail.
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"MapPackVersion", 0x20003));
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Version", 0x10002));
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Hash", 0xDEADBEEF));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kSecondKey, L"DisplayName", L"Emberfall Deluxe"));

    GameConfig config;
    EXPECT_STREQ(config.UserDataLeafName(), L"Leaf");
    EXPECT_STREQ(config.ScreenshotsFolderName(), L"Shots");
    EXPECT_STREQ(config.ReplayFolderName(), L"MyReplays");
    EXPECT_STREQ(config.ProfileFolderName(), L"People");
    EXPECT_STREQ(config.SaveFolderName(), L"Saved Games");
    EXPECT_STREQ(config.BaseURL(), "http://127.0.0.1:8080/base");
    EXPECT_STREQ(config.InstallPath(), L"C:\\Games\\Ivl3Ep1");
    EXPECT_STREQ(config.Readme(), L"C:\\Games\\Ivl3Ep1\\Readme.txt");
    EXPECT_FALSE(config.UseLocalUserMaps());
    EXPECT_EQ(config.MapPackVersion(), 0x20003u);
    EXPECT_EQ(config.Version(), 0x10002u);
    EXPECT_EQ(config.Hash(), 0xDEADBEEFu);
    EXPECT_STREQ(config.DisplayName(), L"Emberfall Deluxe");
}

// The value 7 rather than 1 makes the getter treat any nonzero value as on, not compare it with 1.
TEST_F(GameConfigTest, AnyNonZeroNumberTurnsLocalUserMapsOn) {
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"UseLocalUserMaps", 7));
    GameConfig config;
    EXPECT_TRUE(config.UseLocalUserMaps());
}

// A 1000-character value checks that the read is not cut to a buffer smaller than the value.
TEST_F(GameConfigTest, LongTextsAreReadWhole) {
    std::wstring leaf(1000, L'x');
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"UserDataLeafName", leaf));
    GameConfig config;
    EXPECT_EQ(config.UserDataLeafName(), leaf);
}

// The language: the user's value, else the machine's, but only where the user has the main key.
struct LanguageCase {
    // Printed with a failed expectation to tell the cases apart.
    const char* what;
    // Whether the user's main key exists; it is created through an unrelated value named Other, so
    // it can exist without a Language value.
    bool userKey;
    const wchar_t* userValue;     // null: no value
    const wchar_t* machineValue;  // null: no value
    const char* expected;
};

class GameConfigLanguageTest : public CleanRegistryTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(GameConfigLanguageTest, Language) {
    const LanguageCase& c = GetParam();
    // Writing Version creates the machine's main key, which must exist for any Language to be
    // read, as MissingMachineKeyKeepsDefaultsEvenWithTheUsersLanguage shows.
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Version", 0x10000));  // the machine key exists
    if (c.machineValue) {
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", c.machineValue));
    }
    if (c.userKey) {
        ASSERT_TRUE(SetRegNumber(HKEY_CURRENT_USER, kMainKey, L"Other", 1));
    }
    if (c.userValue) {
        ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", c.userValue));
    }
    GameConfig config;
    EXPECT_STREQ(config.Language(), c.expected) << c.what;
}

// Traced: with no user key, the machine's "german" is ignored and "english" stays; with a user key
// but no user value, "german" is used; a user value wins over the machine's.
INSTANTIATE_TEST_SUITE_P(
    Rules, GameConfigLanguageTest,
    ::testing::Values(LanguageCase{"machine only, no user key", false, nullptr, L"german", "english"},
                      LanguageCase{"both places", true, L"french", L"german", "french"},
                      LanguageCase{"user key without the value", true, nullptr, L"german", "german"},
                      LanguageCase{"user key, no value anywhere", true, nullptr, nullptr, "english"},
                      LanguageCase{"user only", true, L"polish", nullptr, "polish"}));

// Without the machine's main key, the user's Language and InstallPath are ignored and the defaults
// remain.
TEST_F(GameConfigTest, MissingMachineKeyKeepsDefaultsEvenWithTheUsersLanguage) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"InstallPath", L"C:\\Elsewhere"));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kSecondKey, L"DisplayName", L"Second Key Name"));
    GameConfig config;
    EXPECT_STREQ(config.Language(), "english");
    EXPECT_STREQ(config.InstallPath(), L"");
    // DisplayName still comes through, because the second key does not depend on the main key.
    EXPECT_STREQ(config.DisplayName(), L"Second Key Name");  // the second key is read on its own
}

// A second LoadGameConfig after a registry change leaves both the text and its pointer as they
// were, so pointers handed out earlier stay valid.
TEST_F(GameConfigTest, LoadsOnceAndKeepsItsPointers) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", L"C:\\First"));
    GameConfig config;
    const wchar_t* first = config.InstallPath();
    EXPECT_STREQ(first, L"C:\\First");

    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", L"C:\\Second"));
    config.LoadGameConfig();
    // Pointer equality, not only equal text: the same buffer is still returned.
    EXPECT_EQ(config.InstallPath(), first);
    EXPECT_STREQ(config.InstallPath(), L"C:\\First");
}

// Compared literally; MainKeyPath8 is the narrow-character form of the same path.
TEST_F(GameConfigTest, KeyPathsAreTheInstallersKeys) {
    GameConfig config;
    EXPECT_STREQ(config.MainKeyPath(), L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall");
    EXPECT_STREQ(config.MainKeyPath8(), "SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall");
    EXPECT_STREQ(config.SecondKeyPath(), L"SOFTWARE\\Brightmoor\\Ironvale 3 Emberfall");
}

}  // namespace
