// GameConfig against real keys of the test prefix; every test builds its own table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/install/GameConfig.h"
#include "launcher/install/RegistryKeys.h"
#include "tests/support/TestRegistry.h"

namespace {

// Derived from CleanRegistryTest so each test starts from the key state it provides. The defaults
// test relies on no installer key being present.
class GameConfigTest : public CleanRegistryTest {};

// One value of the installer's keys: where it is stored, what GameConfig gives without it and what it
// gives for the stored value, each shown as text.
struct StoredValueCase {
    // Also the registry value's name and the SCOPED_TRACE label.
    const wchar_t* name;
    const wchar_t* key;         // kMainKey or kSecondKey, below HKEY_LOCAL_MACHINE
    const wchar_t* storedText;  // null: the value is a number
    // Used only when storedText is null.
    DWORD storedNumber;
    // Each lambda turns the getter's result into text, so char, wide, bool and number getters
    // share one comparison.
    std::wstring (*read)(GameConfig&);  // the getters load the keys on first use
    const wchar_t* expectedDefault;
    const wchar_t* expectedStored;
};

// Widens byte by byte, which is enough for the ASCII text BaseURL returns here.
std::wstring Wide(const char* text) {
    return std::wstring(text, text + strlen(text));
}
// Shows a bool as text so that UseLocalUserMaps fits the table.
std::wstring YesNo(bool value) {
    return value ? L"yes" : L"no";
}

// Worked numbers: 0x20003 is 2*65536+3 = 131075 and 0x10002 is 65538, while both number defaults
// are 65536 (0x10000). UseLocalUserMaps defaults to yes, and a stored 0 gives no. Hash defaults to
// 0.
const StoredValueCase kStoredValues[] = {
    {L"UserDataLeafName", kMainKey, L"Leaf", 0, [](GameConfig& c) { return std::wstring(c.UserDataLeafName()); },
     L"Ironvale 3 Emberfall", L"Leaf"},
    {L"ScreenshotsFolderName", kMainKey, L"Shots", 0,
     [](GameConfig& c) { return std::wstring(c.ScreenshotsFolderName()); }, L"Screenshots", L"Shots"},
    {L"ReplayFolderName", kMainKey, L"MyReplays", 0, [](GameConfig& c) { return std::wstring(c.ReplayFolderName()); },
     L"Replays", L"MyReplays"},
    {L"ProfileFolderName", kMainKey, L"People", 0, [](GameConfig& c) { return std::wstring(c.ProfileFolderName()); },
     L"Profiles", L"People"},
    {L"SaveFolderName", kMainKey, L"Saved Games", 0, [](GameConfig& c) { return std::wstring(c.SaveFolderName()); },
     L"Save", L"Saved Games"},
    {L"BaseURL", kMainKey, L"http://127.0.0.1:8080/base", 0, [](GameConfig& c) { return Wide(c.BaseURL()); },
     L"http://updates.brightmoor.example/relaydex/ivl3_ep1", L"http://127.0.0.1:8080/base"},
    {L"InstallPath", kMainKey, L"C:\\Games\\Ivl3Ep1", 0, [](GameConfig& c) { return std::wstring(c.InstallPath()); },
     L"", L"C:\\Games\\Ivl3Ep1"},
    {L"Readme", kMainKey, L"C:\\Games\\Ivl3Ep1\\Readme.txt", 0, [](GameConfig& c) { return std::wstring(c.Readme()); },
     L"", L"C:\\Games\\Ivl3Ep1\\Readme.txt"},
    {L"UseLocalUserMaps", kMainKey, nullptr, 0, [](GameConfig& c) { return YesNo(c.UseLocalUserMaps()); }, L"yes",
     L"no"},
    {L"MapPackVersion", kMainKey, nullptr, 0x20003, [](GameConfig& c) { return std::to_wstring(c.MapPackVersion()); },
     L"65536", L"131075"},
    {L"Version", kMainKey, nullptr, 0x10002, [](GameConfig& c) { return std::to_wstring(c.Version()); }, L"65536",
     L"65538"},
    {L"Hash", kMainKey, nullptr, 0xDEADBEEF, [](GameConfig& c) { return std::to_wstring(c.Hash()); }, L"0",
     L"3735928559"},
    {L"DisplayName", kSecondKey, L"Emberfall Deluxe", 0, [](GameConfig& c) { return std::wstring(c.DisplayName()); },
     L"Ironvale 3 Emberfall", L"Emberfall Deluxe"},
};

// Narrows the names for SCOPED_TRACE. They are ASCII, so casting each wchar_t keeps them intact.
std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

TEST_F(GameConfigTest, MachineWithoutKeysGivesTheDefaults) {
    GameConfig config;
    for (const StoredValueCase& c : kStoredValues) {
        SCOPED_TRACE(Narrow(c.name));
        // Loading happens on the first getter call, so this first read loads against the empty
        // registry.
        EXPECT_EQ(c.read(config), c.expectedDefault);
    }
    // With nothing stored, the language falls back to "english".
    EXPECT_STREQ(config.Language(), "english");
}

TEST_F(GameConfigTest, ValuesComeFromTheInstallersKeys) {
    for (const StoredValueCase& c : kStoredValues) {
        SCOPED_TRACE(Narrow(c.name));
        // Every value is written before GameConfig is created, because it loads only once (see
        // LoadsOnceAndKeepsItsPointers).
        ASSERT_TRUE(c.storedText ? SetRegText(HKEY_LOCAL_MACHINE, c.key, c.name, c.storedText)
                                 : SetRegNumber(HKEY_LOCAL_MACHINE, c.key, c.name, c.storedNumber));
    }
    GameConfig config;
    for (const StoredValueCase& c : kStoredValues) {
        SCOPED_TRACE(Narrow(c.name));
        EXPECT_EQ(c.read(config), c.expectedStored);
    }
}

// 7 reads as on. Only zero turns the setting off.
TEST_F(GameConfigTest, AnyNonZeroNumberTurnsLocalUserMapsOn) {
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"UseLocalUserMaps", 7));
    GameConfig config;
    EXPECT_TRUE(config.UseLocalUserMaps());
}

// 1000 characters is far beyond MAX_PATH. The whole value must come back, not a truncated one.
TEST_F(GameConfigTest, LongTextsAreReadWhole) {
    std::wstring leaf(1000, L'x');
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"UserDataLeafName", leaf));
    GameConfig config;
    EXPECT_EQ(config.UserDataLeafName(), leaf);
}

// The language: the user's value, else the machine's, but only where the user has the main key.
struct LanguageCase {
    const char* what;
    bool userKey;
    const wchar_t* userValue;     // null: no value
    const wchar_t* machineValue;  // null: no value
    const char* expected;
};

class GameConfigLanguageTest : public CleanRegistryTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(GameConfigLanguageTest, Language) {
    const LanguageCase& c = GetParam();
    // The language is looked up only once the main machine key exists, so every case creates that
    // key with an unrelated Version value.
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Version", 0x10000));  // the machine key exists
    if (c.machineValue) {
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", c.machineValue));
    }
    if (c.userKey) {
        // An unrelated value creates the user's main key without putting a Language value in it.
        ASSERT_TRUE(SetRegNumber(HKEY_CURRENT_USER, kMainKey, L"Other", 1));
    }
    if (c.userValue) {
        ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", c.userValue));
    }
    GameConfig config;
    EXPECT_STREQ(config.Language(), c.expected) << c.what;
}

// Without the user's main key, the machine's german is ignored and english results. With that key,
// the user's value beats the machine's, the machine's is used only when the user has none, and
// english results when neither place has one.
INSTANTIATE_TEST_SUITE_P(
    Rules, GameConfigLanguageTest,
    ::testing::Values(LanguageCase{"machine only, no user key", false, nullptr, L"german", "english"},
                      LanguageCase{"both places", true, L"french", L"german", "french"},
                      LanguageCase{"user key without the value", true, nullptr, L"german", "german"},
                      LanguageCase{"user key, no value anywhere", true, nullptr, nullptr, "english"},
                      LanguageCase{"user only", true, L"polish", nullptr, "polish"}));

// Without the machine's main key, even values under the user's main key are ignored: the language
// stays english and InstallPath stays empty. DisplayName from the second key is still read.
TEST_F(GameConfigTest, MissingMachineKeyKeepsDefaultsEvenWithTheUsersLanguage) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"InstallPath", L"C:\\Elsewhere"));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kSecondKey, L"DisplayName", L"Second Key Name"));
    GameConfig config;
    EXPECT_STREQ(config.Language(), "english");
    EXPECT_STREQ(config.InstallPath(), L"");
    EXPECT_STREQ(config.DisplayName(), L"Second Key Name");  // the second key is read on its own
}

// A second LoadGameConfig after the first getter does not reread. The same pointer comes back,
// still holding the first text.
TEST_F(GameConfigTest, LoadsOnceAndKeepsItsPointers) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", L"C:\\First"));
    GameConfig config;
    const wchar_t* first = config.InstallPath();
    EXPECT_STREQ(first, L"C:\\First");

    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", L"C:\\Second"));
    config.LoadGameConfig();
    EXPECT_EQ(config.InstallPath(), first);
    EXPECT_STREQ(config.InstallPath(), L"C:\\First");
}

// MainKeyPath8 is the same path as a byte string.
TEST_F(GameConfigTest, KeyPathsAreTheInstallersKeys) {
    GameConfig config;
    EXPECT_STREQ(config.MainKeyPath(), L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall");
    EXPECT_STREQ(config.MainKeyPath8(), "SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall");
    EXPECT_STREQ(config.SecondKeyPath(), L"SOFTWARE\\Brightmoor\\Ironvale 3 Emberfall");
}

}  // namespace
