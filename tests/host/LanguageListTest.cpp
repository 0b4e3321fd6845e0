// The language list's lookups by name and by display name.
#include <gtest/gtest.h>

#include "launcher/install/ProductSettings.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::CsfWriter;
using fixtures::TempFolder;

// Each test gets its own temporary folder, settings, string manager and list; `languages` is
// declared last, so the settings and strings it is built from are constructed before it.
class LanguageListTest : public ::testing::Test {
protected:
    // The paths are only recorded: no .csf file is written for them, since the tests here look at
    // names and paths, never at file contents.
    void AddLanguages(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names) languages.Add(name, L"C:\\Game\\launcher\\" + std::wstring(name) + L".csf");
    }
    // Builds one string table with a row per label and text, writes it to the temporary folder and
    // loads it, so the display names below come from the string manager's own lookup.
    void LoadNames(const std::vector<std::pair<std::string, std::wstring>>& rows) {
        CsfWriter writer(static_cast<uint32_t>(rows.size()));
        for (const auto& [label, text] : rows) writer.Label(label, 1).Text(text);
        ASSERT_TRUE(strings.Load(folder.Write("names.csf", writer.bytes())));
    }

    TempFolder folder;
    ProductSettings settings{ProductSettings::DefaultsOnly{}};  // the operations tested never touch the registry
    StringManager strings;
    LanguageList languages{settings, strings};
};

// At answers nullptr for any index outside 0 to Count()-1, including -1 and Count(); an empty name
// is kept as an entry like any other.
TEST_F(LanguageListTest, AddKeepsTheListingOrder) {
    EXPECT_EQ(languages.Count(), 0);
    EXPECT_EQ(languages.At(0), nullptr);
    AddLanguages({L"german", L"english", L""});
    ASSERT_EQ(languages.Count(), 3);
    EXPECT_EQ(languages.At(0)->name, L"german");
    EXPECT_EQ(languages.At(0)->path, L"C:\\Game\\launcher\\german.csf");
    EXPECT_EQ(languages.At(2)->name, L"");  // a file named just ".csf"
    EXPECT_EQ(languages.At(3), nullptr);
    EXPECT_EQ(languages.At(-1), nullptr);
    EXPECT_EQ(languages.Current(), nullptr);
    EXPECT_FALSE(languages.LanguageChanged());
}

TEST_F(LanguageListTest, NameLookups) {
    EXPECT_EQ(languages.IndexOfName(L"english"), 0);  // an empty list answers 0 too
    AddLanguages({L"english", L"german", L"French"});
    // Contains matches the exact name, while IndexOfName ignores case and falls back to 0, so an
    // answer of 0 alone cannot tell "english" from a language that is not listed.
    struct Case {
        const wchar_t* name;
        bool contained;
        int index;
    } cases[] = {
        {L"english", true, 0}, {L"german", true, 1},
        {L"German", false, 1},  // Contains is exact, IndexOfName ignores case
        {L"GERMAN", false, 1}, {L"french", false, 2},
        {L"French", true, 2},  {L"spanish", false, 0},  // not installed: the first entry
        {L"germa", false, 0},  {L"", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languages.Contains(c.name), c.contained) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(languages.IndexOfName(c.name), c.index) << std::string(c.name, c.name + wcslen(c.name));
    }
}

// DefaultName answers the literal "english" when an entry equals it ignoring case, and otherwise
// the first entry's name; "englishx" shows that a longer name does not count.
TEST_F(LanguageListTest, DefaultNamePrefersEnglish) {
    struct Case {
        std::vector<const wchar_t*> names;
        const wchar_t* expected;
    } cases[] = {
        {{L"german", L"english"}, L"english"},
        {{L"german", L"ENGLISH"}, L"english"},  // the literal, whatever the file's case
        {{L"german", L"french"}, L"german"},
        {{L"englishx", L"french"}, L"englishx"},
    };
    for (const Case& c : cases) {
        // A new list for each case keeps entries from piling up across cases; the name also serves
        // as the path because only names are compared.
        LanguageList list(settings, strings);
        for (const wchar_t* name : c.names) list.Add(name, name);
        EXPECT_EQ(list.DefaultName(), c.expected);
    }
}

// The label looked up is "LanguageName:" plus the entry's name, and the table lookup ignores the
// label's case, so "german" finds the row loaded as "GERMAN".
TEST_F(LanguageListTest, DisplayNamesComeFromTheStringManager) {
    AddLanguages({L"english", L"german", L"french"});
    EXPECT_STREQ(languages.DisplayName(0), kStringManagerFatalText);  // nothing loaded yet
    LoadNames({{"LanguageName:english", L"English"}, {"LanguageName:GERMAN", L"Deutsch"}});
    EXPECT_STREQ(languages.DisplayName(0), L"English");
    EXPECT_STREQ(languages.DisplayName(1), L"Deutsch");
    EXPECT_STREQ(languages.DisplayName(2), L"MISSING: 'LanguageName:french'");
    EXPECT_STREQ(languages.DisplayName(3), L"");
    EXPECT_STREQ(languages.CurrentDisplayName(), L"");  // no current language yet
}

// With 259 - 13 = 246 bytes left for the name, the 300-character name is cut to 246 'n's, which is
// exactly the label loaded below.
TEST_F(LanguageListTest, LongNamesAreCutToTheLabelBuffer) {
    // "LanguageName:" is 13 bytes; the label holds at most 259.
    const std::wstring name(300, L'n');
    languages.Add(name, L"long.csf");
    LoadNames({{"LanguageName:" + std::string(246, 'n'), L"Long"}});
    EXPECT_STREQ(languages.DisplayName(0), L"Long");
}

// Display names are compared ignoring case, and a match returns the same entry pointer that At
// gives.
TEST_F(LanguageListTest, FindByDisplayNameIgnoresCase) {
    AddLanguages({L"english", L"german"});
    LoadNames({{"LanguageName:english", L"English"}, {"LanguageName:german", L"Deutsch"}});
    EXPECT_EQ(languages.FindByDisplayName(L"Deutsch"), languages.At(1));
    EXPECT_EQ(languages.FindByDisplayName(L"DEUTSCH"), languages.At(1));
    EXPECT_EQ(languages.FindByDisplayName(L"english"), languages.At(0));
    // None matches: the current entry, which is none until a scan or a choice sets it.
    EXPECT_EQ(languages.FindByDisplayName(L"Fran\u00E7ais"), nullptr);
    EXPECT_EQ(languages.FindByDisplayName(L""), nullptr);
}

}  // namespace
