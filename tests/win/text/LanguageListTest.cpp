// The language scan, the switch of languages and the validation of the stored language, on real
// folders, string files and keys of the test prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/install/ProductSettings.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

namespace {

// Both string files define Test:Greeting with different texts, and each also has one label of its
// own. A test can therefore tell which file supplied a label and whether an older file's labels
// are still reachable.
std::vector<uint8_t> EnglishCsf() {
    return MakeCsf({{"Test:Greeting", L"Hello"}, {"Test:OnlyEnglish", L"English only"}});
}

std::vector<uint8_t> GermanCsf() {
    return MakeCsf({{"Test:Greeting", L"Hallo"}, {"Test:OnlyGerman", L"Nur Deutsch"}});
}

// The names are sorted before comparing, because the tests do not rely on the order in which Scan
// lists entries.
std::vector<std::wstring> SortedNames(const LanguageList& list) {
    std::vector<std::wstring> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.At(i)->name);
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the list's own entry pointer, so callers can compare it with Current(). It returns
// nullptr when no entry has exactly that name.
const LanguageEntry* Named(const LanguageList& list, const std::wstring& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i)->name == name) return list.At(i);
    return nullptr;
}

class LanguageListTest : public CleanRegistryTest {
protected:
    // Writes Launcher\<name>.csf for each name given. "german" gets the German strings and every
    // other name gets the English ones. It stops and returns false at the first write that fails.
    bool WriteLanguages(const std::vector<std::wstring>& names) {
        for (const std::wstring& name : names)
            if (!dir.WriteFile(L"Launcher\\" + name + L".csf", name == L"german" ? GermanCsf() : EnglishCsf()))
                return false;
        return true;
    }

    TempFolder dir;
    StringManager strings;
};

// One scan scenario. The listed files are written with English content, the listed folders are
// created, and expected holds the language names Scan must find, already sorted.
struct ScanCase {
    const char* what;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    std::vector<std::wstring> expected;  // sorted
};

class LanguageScanTest : public LanguageListTest, public ::testing::WithParamInterface<ScanCase> {};

// Scan returns how many languages it listed. Current() is set exactly when at least one was found.
// Scanning alone must not load any string file into the StringManager.
TEST_P(LanguageScanTest, OnlyLowerCaseCsfFilesAreLanguages) {
    const ScanCase& c = GetParam();
    for (const std::wstring& file : c.files) ASSERT_TRUE(dir.WriteFile(L"Launcher\\" + file, EnglishCsf()));
    for (const std::wstring& folder : c.folders) ASSERT_TRUE(dir.MakeFolder(L"Launcher\\" + folder));
    ProductSettings settings;
    LanguageList list(settings, strings);

    EXPECT_EQ(list.Scan(dir.Path()), static_cast<int>(c.expected.size())) << c.what;
    EXPECT_EQ(SortedNames(list), c.expected) << c.what;
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.At(i)->path, dir.Path() + L"\\launcher\\" + list.At(i)->name + L".csf") << c.what;
    EXPECT_EQ(list.Current() != nullptr, !c.expected.empty()) << c.what;
    EXPECT_EQ(strings.LoadedCount(), 0u) << "the scan loads no file";
}

// Only regular files whose names end in lower-case ".csf" count, and the name is what precedes
// that ending. "old.csf" is a folder and is skipped. ".CSF" fails the case-sensitive match. ".csf"
// alone yields a language with an empty name. The ending must close the name, so
// "english.csf.bak", "csf" and "german.csfx" are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Folders, LanguageScanTest,
    ::testing::Values(ScanCase{"mixed folder",
                               {L"english.csf", L"german.csf", L"readme.txt", L"notes.pdf"},
                               {L"old.csf"},
                               {L"english", L"german"}},
                      ScanCase{"upper-case extension", {L"english.CSF"}, {}, {}},
                      ScanCase{"extension only", {L".csf"}, {}, {L""}},
                      ScanCase{"extension not at the end", {L"english.csf.bak", L"csf", L"german.csfx"}, {}, {}},
                      ScanCase{"folder only", {}, {L"old.csf"}, {}}));

// Without a Launcher folder under the root, and for a root that does not exist, Scan finds nothing
// and leaves Current() null.
TEST_F(LanguageListTest, NoLauncherFolderMeansNoLanguage) {
    ProductSettings settings;
    LanguageList list(settings, strings);
    EXPECT_EQ(list.Scan(dir.Path()), 0);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.Scan(dir.PathOf(L"nowhere")), 0);
}

struct CurrentCase {
    const wchar_t* stored;
    std::vector<std::wstring> files;
    const wchar_t* expected;  // null: the first entry of the listing
};

class LanguageCurrentTest : public LanguageListTest, public ::testing::WithParamInterface<CurrentCase> {};

// The user's stored Language value is read when the settings are built. Scan then selects the
// entry whose name matches it, ignoring case. When nothing matches, the first entry of the listing
// becomes current.
TEST_P(LanguageCurrentTest, ScanSelectsTheStoredLanguageIgnoringCase) {
    const CurrentCase& c = GetParam();
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", c.stored));
    ASSERT_TRUE(WriteLanguages(c.files));
    ProductSettings settings;
    LanguageList list(settings, strings);
    ASSERT_EQ(list.Scan(dir.Path()), static_cast<int>(c.files.size()));
    ASSERT_NE(list.Current(), nullptr);
    if (c.expected) {
        EXPECT_EQ(list.Current()->name, c.expected);
    } else {
        EXPECT_EQ(list.Current(), list.At(0));
    }
}

// "German" and "ENGLISH" show that case is ignored here. "french" is not installed, so the first
// entry is used.
INSTANTIATE_TEST_SUITE_P(Stored, LanguageCurrentTest,
                         ::testing::Values(CurrentCase{L"german", {L"english", L"german"}, L"german"},
                                           CurrentCase{L"German", {L"english", L"german"}, L"german"},
                                           CurrentCase{L"ENGLISH", {L"english", L"german"}, L"english"},
                                           CurrentCase{L"french", {L"english", L"german"}, nullptr}));

// Select loads the new language's file on top of the one already loaded. Labels that only the
// older file defines, such as Test:OnlyEnglish, stay reachable after the switch. The choice is
// stored both in the settings and in the user's Language value.
TEST_F(LanguageListTest, SwitchingKeepsTheOlderFileBehind) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"english"));
    ASSERT_TRUE(WriteLanguages({L"english", L"german"}));
    ProductSettings settings;
    LanguageList list(settings, strings);
    ASSERT_EQ(list.Scan(dir.Path()), 2);
    ASSERT_EQ(list.Current()->name, L"english");
    ASSERT_TRUE(strings.Load(list.Current()->path));
    const LanguageEntry* english = Named(list, L"english");
    const LanguageEntry* german = Named(list, L"german");
    ASSERT_TRUE(english && german);

    list.Select(german);
    EXPECT_TRUE(list.LanguageChanged());
    EXPECT_EQ(list.Current(), german);
    EXPECT_STREQ(strings.Get("Test:Greeting"), L"Hallo");
    EXPECT_STREQ(strings.Get("Test:OnlyEnglish"), L"English only");
    EXPECT_EQ(strings.LoadedCount(), 2u);
    EXPECT_EQ(settings.GetLanguage(), L"german");
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"german");

    list.Select(english);
    EXPECT_EQ(list.Current(), english);
    EXPECT_STREQ(strings.Get("Test:Greeting"), L"Hello");
    EXPECT_STREQ(strings.Get("Test:OnlyGerman"), L"Nur Deutsch");
    // Switching back gives "Hello" again while Test:OnlyGerman still resolves, yet the count stays
    // at two. So english's earlier load was removed before it was loaded anew, leaving german
    // behind it.
    EXPECT_EQ(strings.LoadedCount(), 2u) << "english was taken out before it was loaded again";
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"english");
}

// The user's value is overwritten with "marker" after the scan, so any write by Select would
// replace it. Its survival, together with an unchanged load count and LanguageChanged() being
// false, shows that selecting the current language does nothing.
TEST_F(LanguageListTest, SelectingTheCurrentLanguageChangesNothing) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    ASSERT_TRUE(WriteLanguages({L"english", L"german"}));
    ProductSettings settings;
    LanguageList list(settings, strings);
    ASSERT_EQ(list.Scan(dir.Path()), 2);
    ASSERT_TRUE(strings.Load(list.Current()->path));
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"marker"));

    list.Select(list.Current());
    EXPECT_FALSE(list.LanguageChanged());
    EXPECT_EQ(strings.LoadedCount(), 1u);
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"marker");
}

// Validation matches installed names exactly; the user's key exists in every case.
struct ValidateCase {
    const char* what;
    const wchar_t* user;
    const wchar_t* machine;  // null: no machine value
    std::vector<std::wstring> files;
    // The language expected both from settings.GetLanguage() and as the name of Current() after
    // validation.
    const wchar_t* chosen;
    // True when ValidateLanguage must write the chosen name back to the user's Language value.
    // False when the "marker" value must remain.
    bool written;
};

class ValidateLanguageTest : public LanguageListTest, public ::testing::WithParamInterface<ValidateCase> {};

// The settings read the original user and machine values at construction. The user value is then
// replaced by "marker" so that only a write made by ValidateLanguage can change what GetRegText
// returns afterwards.
TEST_P(ValidateLanguageTest, ChoosesAndWritesAnInstalledLanguage) {
    const ValidateCase& c = GetParam();
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", c.user));
    if (c.machine) {
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", c.machine));
    }
    ASSERT_TRUE(WriteLanguages(c.files));
    ProductSettings settings;
    LanguageList list(settings, strings);
    ASSERT_GT(list.Scan(dir.Path()), 0);
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"marker"));

    list.ValidateLanguage();
    EXPECT_EQ(settings.GetLanguage(), c.chosen) << c.what;
    ASSERT_NE(list.Current(), nullptr);
    EXPECT_EQ(list.Current()->name, c.chosen) << c.what;
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), c.written ? c.chosen : L"marker") << c.what;
}

// An installed user value is kept and not rewritten. "German" fails the exact match, so the
// machine value is taken when it is installed, and english otherwise. When neither value is
// installed, english wins even though german is listed first. With german as the only file, german
// is chosen.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidateLanguageTest,
    ::testing::Values(
        ValidateCase{"installed", L"german", L"english", {L"english", L"german"}, L"german", false},
        ValidateCase{"wrong case, machine installed", L"German", L"german", {L"english", L"german"}, L"german", true},
        ValidateCase{"wrong case, no machine value", L"German", nullptr, {L"english", L"german"}, L"english", true},
        ValidateCase{"absent, machine absent too", L"french", L"spanish", {L"german", L"english"}, L"english", true},
        ValidateCase{"absent, no english", L"french", L"spanish", {L"german"}, L"german", true}));

}  // namespace
