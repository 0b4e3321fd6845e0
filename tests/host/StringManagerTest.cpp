// The string manager: search order, placeholders for unknown labels, and pointers that stay valid.
#include <gtest/gtest.h>

#include "launcher/text/StringManager.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::CsfWriter;
using fixtures::TempFolder;

// Each test gets a fresh temporary folder and a fresh StringManager; strings is declared after
// folder, so it is destroyed first.
class StringManagerTest : public ::testing::Test {
protected:
    // Builds a table whose entry count is the number of rows, each label followed by its text. It
    // writes the table into the folder under name and returns the path Write gives back.
    std::wstring WriteTable(const std::string& name, const std::vector<std::pair<std::string, std::wstring>>& rows) {
        CsfWriter writer(static_cast<uint32_t>(rows.size()));
        for (const auto& [label, text] : rows) writer.Label(label, 1).Text(text);
        return folder.Write(name, writer.bytes());
    }

    TempFolder folder;
    StringManager strings;
};

// With nothing loaded, every label, even an empty or null one, yields the fatal text in both
// modes, and no placeholder is counted.
TEST_F(StringManagerTest, WithNoFileEveryLabelIsTheFatalText) {
    for (const char* label : {"Launcher:Caption", "Anything:Else", "", static_cast<const char*>(nullptr)}) {
        EXPECT_STREQ(strings.Get(label), L"***FATAL*** String Manager failed to initialized properly");
        EXPECT_STREQ(strings.Get(label, false), kStringManagerFatalText);
    }
    EXPECT_EQ(strings.MissingCount(), 0u);
}

// Once a file is loaded, an unknown label gets MISSING: 'label', built once and cached. Asking
// again returns the very same pointer, and each new label adds one to MissingCount.
TEST_F(StringManagerTest, UnknownLabelsGetOnePlaceholderEach) {
    ASSERT_TRUE(strings.Load(WriteTable("english.csf", {{"Launcher:Caption", L"Ironvale"}})));
    const wchar_t* first = strings.Get("Launcher:Missing");
    EXPECT_STREQ(first, L"MISSING: 'Launcher:Missing'");
    EXPECT_EQ(strings.Get("Launcher:Missing"), first);  // the very same pointer
    const wchar_t* other = strings.Get("Other:Label");
    EXPECT_STREQ(other, L"MISSING: 'Other:Label'");
    EXPECT_NE(other, first);
    EXPECT_EQ(strings.MissingCount(), 2u);
    // The placeholder keeps the label as asked, so another letter case is another placeholder.
    EXPECT_STREQ(strings.Get("LAUNCHER:MISSING"), L"MISSING: 'LAUNCHER:MISSING'");
    EXPECT_STREQ(first, L"MISSING: 'Launcher:Missing'");  // earlier pointers still valid
}

// The opening MISSING: ' is 10 characters, so a 300-character label keeps 245 letters and loses
// its closing quote. The cache keys on the cut text, so the label with y appended maps to the same
// placeholder.
TEST_F(StringManagerTest, PlaceholdersAreCutAt255Characters) {
    ASSERT_TRUE(strings.Load(WriteTable("english.csf", {{"A:B", L"b"}})));
    const std::string longLabel(300, 'x');
    const std::wstring expected = (L"MISSING: '" + std::wstring(300, L'x')).substr(0, 255);
    EXPECT_EQ(std::wstring(strings.Get(longLabel.c_str())), expected);
    // Two labels that differ only after the cut share the one placeholder.
    EXPECT_EQ(strings.Get(longLabel.c_str()), strings.Get((longLabel + "y").c_str()));
    EXPECT_EQ(strings.MissingCount(), 1u);
    // Exactly 255 characters are kept whole.
    const std::string fits(255 - 11, 'f');
    EXPECT_EQ(std::wstring(strings.Get(fits.c_str())), L"MISSING: '" + std::wstring(fits.size(), L'f') + L"'");
}

// Without reporting, an unknown label gives null and leaves MissingCount at zero, while known
// labels still resolve.
TEST_F(StringManagerTest, UnreportedMissingLabelsGiveNoneAndAddNothing) {
    ASSERT_TRUE(strings.Load(WriteTable("english.csf", {{"Launcher:Caption", L"Ironvale"}})));
    EXPECT_EQ(strings.Get("Launcher:Missing", false), nullptr);
    EXPECT_EQ(strings.MissingCount(), 0u);
    EXPECT_STREQ(strings.Get("Launcher:Caption", false), L"Ironvale");
}

// Lookups try the most recently loaded file first and fall back to older ones. Unload matches the
// path exactly and fails when that path is not loaded.
TEST_F(StringManagerTest, NewestFileAnswersUntilItIsUnloaded) {
    const auto english = WriteTable("english.csf", {{"Launcher:Caption", L"Ironvale"}, {"Only:English", L"en"}});
    const auto german = WriteTable("german.csf", {{"Launcher:Caption", L"Eisental"}});
    ASSERT_TRUE(strings.Load(english));
    ASSERT_TRUE(strings.Load(german));
    EXPECT_EQ(strings.LoadedCount(), 2u);
    const wchar_t* fromGerman = strings.Get("Launcher:Caption");
    EXPECT_STREQ(fromGerman, L"Eisental");
    EXPECT_STREQ(strings.Get("Only:English"), L"en");  // older files answer what newer ones lack

    EXPECT_TRUE(strings.Unload(german));
    EXPECT_EQ(strings.LoadedCount(), 1u);
    EXPECT_STREQ(strings.Get("Launcher:Caption"), L"Ironvale");
    EXPECT_STREQ(fromGerman, L"Eisental");  // a text handed out before stays valid
    EXPECT_FALSE(strings.Unload(german));
    EXPECT_FALSE(strings.Unload(folder.Wide("ENGLISH.csf")));  // paths compare exactly
}

// Loading the same path twice keeps two copies, and each Unload removes one. With none left,
// lookups give the fatal text again.
TEST_F(StringManagerTest, UnloadTakesOutOnlyTheFirstCopy) {
    const auto english = WriteTable("english.csf", {{"Launcher:Caption", L"Ironvale"}});
    ASSERT_TRUE(strings.Load(english));
    ASSERT_TRUE(strings.Load(english));
    EXPECT_TRUE(strings.Unload(english));
    EXPECT_EQ(strings.LoadedCount(), 1u);
    EXPECT_STREQ(strings.Get("Launcher:Caption"), L"Ironvale");
    EXPECT_TRUE(strings.Unload(english));
    EXPECT_STREQ(strings.Get("Launcher:Caption"), kStringManagerFatalText);
}

// An entry-less table, a missing file and the bad table all fail to load, and the table loaded
// first keeps answering.
TEST_F(StringManagerTest, FilesWithoutEntriesDoNotLoad) {
    ASSERT_TRUE(strings.Load(WriteTable("english.csf", {{"Launcher:Caption", L"Ironvale"}})));
    EXPECT_FALSE(strings.Load(folder.Write("empty.csf", CsfWriter(0).bytes())));
    EXPECT_FALSE(strings.Load(folder.Wide("absent.csf")));
    EXPECT_FALSE(strings.Load(folder.Write("bad.csf", CsfWriter(1).Label("A:B", 1).Units("XRTS", L"x").bytes())));
    EXPECT_EQ(strings.LoadedCount(), 1u);
    EXPECT_STREQ(strings.Get("Launcher:Caption"), L"Ironvale");
}

// Lookup in any letter case lands on the same stored text, so all three spellings return one
// pointer.
TEST_F(StringManagerTest, LabelsIgnoreLetterCase) {
    ASSERT_TRUE(strings.Load(WriteTable("english.csf", {{"Launcher:Caption", L"Ironvale"}})));
    const wchar_t* text = strings.Get("Launcher:Caption");
    EXPECT_STREQ(text, L"Ironvale");
    EXPECT_EQ(strings.Get("LAUNCHER:CAPTION"), text);
    EXPECT_EQ(strings.Get("launcher:caption"), text);
}

// Every call returns the same instance.
TEST(TheStringManager, IsOneObject) {
    EXPECT_EQ(&TheStringManager(), &TheStringManager());
}

}  // namespace
