// The start-up language step with its own collaborators: real keys, folders, string files, language pack
// archives and message boxes, which a watcher answers.
#include <windows.h>

#include <gtest/gtest.h>

#include "launcher/files/FileSystem.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/LanguagePacks.h"
#include "launcher/text/StringManager.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

namespace {

// Each test builds its own temporary folder, file system, string manager and message box watcher
// on top of the registry fixture. Check records the name of the language that ends up current.
class LanguagePacksTest : public CleanRegistryTest {
protected:
    void WriteLanguages() {
        ASSERT_TRUE(dir.WriteFile(L"Launcher\\english.csf", MakeCsf({{"Test:Greeting", L"Hello"}})));
        ASSERT_TRUE(dir.WriteFile(L"Launcher\\german.csf", MakeCsf({{"Test:Greeting", L"Hallo"}})));
    }

    // Builds a fresh LanguageList for each call, so the outcome depends only on the registry
    // values and files the test prepared beforehand. An empty list shows up as "(none)" in
    // current.
    bool Check() {
        ProductSettings settings;  // built from the keys as they are now
        LanguageList list(settings, strings);
        bool result = CheckLanguagePacks(dir.Path(), fileSystem, list, strings);
        current = list.Current() ? list.Current()->name : L"(none)";
        return result;
    }

    // Exactly one message box must have appeared. It must have this text and caption, no owner
    // window, and a single OK button.
    void ExpectTheFixedMessage() {
        auto seen = watcher.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, L"Please install at least one language pack");
        EXPECT_EQ(seen[0].caption, L"No Language Packs Found");
        EXPECT_FALSE(seen[0].hasOwner);
        EXPECT_EQ(seen[0].buttons, std::vector<int>{IDOK});
    }

    TempFolder dir;
    FileSystem fileSystem;
    StringManager strings;
    MessageBoxWatcher watcher;
    std::wstring current;
};

// Without a Language value in either hive, the step fails and shows the message even though string
// files exist, and it loads none of them.
TEST_F(LanguagePacksTest, NoLanguageValueStopsWithTheMessage) {
    WriteLanguages();
    EXPECT_FALSE(Check());
    ExpectTheFixedMessage();
    EXPECT_EQ(strings.LoadedCount(), 0u);
}

// A machine value is set, but the only string file ends in ".CSF". The case-sensitive scan finds
// no language, so the same message appears and nothing is loaded.
TEST_F(LanguagePacksTest, NoStringFileStopsWithTheMessage) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"english"));
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\english.CSF", MakeCsf({{"Test:Greeting", L"Hello"}})));
    EXPECT_FALSE(Check());
    ExpectTheFixedMessage();
    EXPECT_EQ(strings.LoadedCount(), 0u);
}

// The user's value alone, with no machine value at all, is enough to pass and pick german without
// any message.
TEST_F(LanguagePacksTest, UsersValueAloneIsEnough) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    WriteLanguages();
    EXPECT_TRUE(Check());
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(current, L"german");
}

// The machine's value decides the language when the user has none. Its file is loaded once, and
// the choice is copied into the user's Language value.
TEST_F(LanguagePacksTest, MachinesLanguageIsLoaded) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"german"));
    WriteLanguages();
    EXPECT_TRUE(Check());
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(current, L"german");
    EXPECT_EQ(strings.LoadedCount(), 1u);
    EXPECT_STREQ(strings.Get("Test:Greeting"), L"Hallo");
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"german");
}

// A stored language with no string file falls back to english. That fallback is loaded and written
// to the user's Language value.
TEST_F(LanguagePacksTest, LanguageNotInstalledFallsBackToEnglishAndIsWritten) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"french"));
    WriteLanguages();
    EXPECT_TRUE(Check());
    EXPECT_EQ(current, L"english");
    EXPECT_STREQ(strings.Get("Test:Greeting"), L"Hello");
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"english");
}

// The language pack is looked up as lang\<language>.big relative to the current folder, not under
// the install folder passed to Check. ScopedCurrentFolder restores the previous folder when the
// test ends.
TEST_F(LanguagePacksTest, LanguagePackIsMountedFromTheCurrentFolder) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"german"));
    WriteLanguages();
    TempFolder work;
    ASSERT_TRUE(work.WriteFile(L"lang\\german.big", MakeBig({{"data\\packed.txt", "from the pack"}})));
    // english.big is present as a decoy. Its file must stay unreadable after the check, proving
    // that only the current language's archive is mounted.
    ASSERT_TRUE(work.WriteFile(L"lang\\english.big", MakeBig({{"data\\other.txt", "wrong pack"}})));
    ScopedCurrentFolder inWork(work.Path());

    EXPECT_TRUE(Check());
    EXPECT_EQ(fileSystem.ArchiveCount(), 1u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(fileSystem.ReadWholeFile(L"data\\packed.txt", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the pack");
    EXPECT_FALSE(fileSystem.ReadWholeFile(L"data\\other.txt", bytes));
}

// With no lang folder in the current folder, nothing is mounted, but the check still succeeds with
// the chosen language.
TEST_F(LanguagePacksTest, MissingLanguagePackDoesNotMatter) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"german"));
    WriteLanguages();
    TempFolder work;
    ScopedCurrentFolder inWork(work.Path());
    EXPECT_TRUE(Check());
    EXPECT_EQ(fileSystem.ArchiveCount(), 0u);
    EXPECT_EQ(current, L"german");
}

}  // namespace
