// CSF string files: parsing, whitespace tidying, label order and lookups, damaged and cut files.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/files/FileSystem.h"
#include "launcher/text/CsfTextFile.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::BigWriter;
using fixtures::Bytes;
using fixtures::CsfWriter;
using fixtures::TempFolder;

using Table = std::vector<std::pair<std::string, std::wstring>>;

// The vector is seeded with a stale entry, so every expected table also proves that ParseCsf
// replaces its output instead of appending to it. The stale row never appears, even when parsing
// fails.
Table Parse(const Bytes& bytes, bool* ok = nullptr) {
    std::vector<CsfEntry> entries{{"stale", L"stale"}};
    const bool parsed = ParseCsf(bytes.data(), bytes.size(), entries);
    if (ok) *ok = parsed;
    // ParseCsf reports success exactly when it yields at least one entry, so a well-formed file
    // with no labels also returns false.
    EXPECT_EQ(parsed, !entries.empty());
    Table table;
    for (const CsfEntry& entry : entries) table.emplace_back(entry.label, entry.text);
    return table;
}

struct ParseCase {
    const char* what;
    Bytes bytes;
    Table expected;  // sorted by label
};

TEST(ParseCsf, ReadsTheTableAsTheLauncherSeesIt) {
    // The rows split damage into two kinds. A bad text magic, a text or extra value running past
    // the end, or a label or text one unit over its limit empties the whole table. A bad label
    // magic or a label record running past the end stops the reading but keeps the labels read so
    // far. A label count larger than the records present is not an error. Labels whose text count
    // is zero or below carry no text and are left out, and of several text records only the first
    // is kept.
    const ParseCase cases[] = {
        {"no labels", CsfWriter(0).bytes(), {}},
        {"label without text records; the next follows directly",
         CsfWriter(2).Label("A:None", 0).Label("A:Next", 1).Text(L"next").bytes(),
         {{"A:Next", L"next"}}},
        {"a negative text count means none",
         CsfWriter(2).Label("A:Neg", -1).Label("A:Next", 1).Text(L"next").bytes(),
         {{"A:Next", L"next"}}},
        {"empty text", CsfWriter(1).Label("A:Empty", 1).Text(L"").bytes(), {{"A:Empty", L""}}},
        {"WRTS extra value skipped",
         CsfWriter(2)
             .Label("A:Speech", 1)
             .TextWithExtra(L"spoken", "voice.wav")
             .Label("B:After", 1)
             .Text(L"after")
             .bytes(),
         {{"A:Speech", L"spoken"}, {"B:After", L"after"}}},
        {"stored units 0xFFB7 0xFF96",
         CsfWriter(1).Label("A:Hi", 1).StoredText({0xFFB7, 0xFF96}).bytes(),
         {{"A:Hi", L"Hi"}}},
        {"further text records of a label are stepped over",
         CsfWriter(2)
             .Label("A:Many", 3)
             .Text(L"first")
             .TextWithExtra(L"second", "x")
             .Text(L"third")
             .Label("B:Next", 1)
             .Text(L"next")
             .bytes(),
         {{"A:Many", L"first"}, {"B:Next", L"next"}}},
        {"a text ends at U+0000",
         CsfWriter(1).Label("A:Zero", 1).Text(std::wstring(L"ab\0cd", 5)).bytes(),
         {{"A:Zero", L"ab"}}},
        {"a text ends at a unit stored as 0x0000",
         CsfWriter(1).Label("A:Ffff", 1).StoredText({0xFF9E, 0x0000, 0xFF9D}).bytes(),
         {{"A:Ffff", L"a"}}},
        {"a label ends at its first zero byte",
         CsfWriter(1).Label(std::string("A:Cut\0tail", 10), 1).Text(L"t").bytes(),
         {{"A:Cut", L"t"}}},
        {"sorted ignoring ASCII case",
         CsfWriter(3).Label("b:two", 1).Text(L"2").Label("C:three", 1).Text(L"3").Label("A:one", 1).Text(L"1").bytes(),
         {{"A:one", L"1"}, {"b:two", L"2"}, {"C:three", L"3"}}},
        {"a text record with a wrong magic empties the table",
         CsfWriter(2).Label("A:Good", 1).Text(L"good").Label("B:Bad", 1).Units(" XTS", L"bad").bytes(),
         {}},
        {"a label record with a wrong magic stops the reading; earlier labels stay, sorted",
         CsfWriter(3)
             .Label("B:Two", 1)
             .Text(L"2")
             .Label("A:One", 1)
             .Text(L"1")
             .Label("C:Bad", 1, " LBX")
             .Text(L"3")
             .bytes(),
         {{"A:One", L"1"}, {"B:Two", L"2"}}},
        {"more labels stated than present",
         CsfWriter(5).Label("A:Only", 1).Text(L"only").bytes(),
         {{"A:Only", L"only"}}},
        {"a label record running past the end stops the reading",
         CsfWriter(2).Label("A:Kept", 1).Text(L"kept").Raw(" LBL").U32(1).U32(50).Raw("short").bytes(),
         {{"A:Kept", L"kept"}}},
        {"a text running past the end empties the table",
         CsfWriter(2).Label("A:Kept", 1).Text(L"kept").Label("B:Cut", 1).Raw(" RTS").U32(40).Raw("xx").bytes(),
         {}},
        {"an extra value running past the end empties the table",
         CsfWriter(1).Label("A:Extra", 1).Units("WRTS", L"t").U32(100).Raw("abc").bytes(),
         {}},
        {"wrong header magic", CsfWriter(1, " FSX").Label("A:X", 1).Text(L"x").bytes(), {}},
        {"label of the longest length allowed",
         CsfWriter(1).Label(std::string(kCsfMaxLabelBytes, 'L'), 1).Text(L"long").bytes(),
         {{std::string(kCsfMaxLabelBytes, 'L'), L"long"}}},
        {"a longer label rejects the file",
         CsfWriter(2)
             .Label("A:Good", 1)
             .Text(L"good")
             .Label(std::string(kCsfMaxLabelBytes + 1, 'L'), 1)
             .Text(L"x")
             .bytes(),
         {}},
        {"text of the longest length allowed",
         CsfWriter(1).Label("A:Long", 1).Text(std::wstring(kCsfMaxTextUnits, L'w')).bytes(),
         {{"A:Long", std::wstring(kCsfMaxTextUnits, L'w')}}},
        {"a longer text rejects the file",
         CsfWriter(2)
             .Label("A:Good", 1)
             .Text(L"good")
             .Label("B:Long", 1)
             .Text(std::wstring(kCsfMaxTextUnits + 1, L'w'))
             .bytes(),
         {}},
        {"a header cut after the label count", fixtures::ToBytes(std::string(" FSC\3\0\0\0\1\0\0\0", 12)), {}},
        {"nothing at all", Bytes(), {}},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.bytes), c.expected) << c.what;
}

// Only U+0020 counts as a space. Runs of spaces collapse to one, and spaces at the start, at the
// end, and beside a newline or a tab are removed. A carriage return is not a line break, so the
// space before it stays and a run after it shrinks to one.
TEST(TidyWhitespace, RemovesOnlyTheSpacesItShould) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"  Hello   world \n  next ", L"Hello world\nnext"},
        {L"     ", L""},
        {L"", L""},
        {L"a \r\nb", L"a \r\nb"},  // carriage return kept, and the space before it
        {L"a  \tb", L"a\tb"},
        {L"a\t  b", L"a\tb"},
        {L"a \n \n b", L"a\n\nb"},
        {L"trailing   ", L"trailing"},
        {L"\n", L"\n"},
        {L"x \u00A0 y", L"x \u00A0 y"},  // only U+0020 counts as a space
        {L"a\r  b", L"a\r b"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.in;
        TidyWhitespace(text);
        EXPECT_EQ(text, c.out);
    }
}

// The underscore row fixes the direction of folding: capitals fold down to lower case, because
// folding up would put A (0x41) before _ (0x5F) and give +1.
TEST(CompareLabels, FoldsOnlyAsciiCapitals) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"Launcher:Caption", "LAUNCHER:CAPTION", 0},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"_", "A", -1},  // '_' (0x5F) sorts below 'a' (0x61), above 'A' (0x41) unfolded
        {"[", "a", -1},
        {"\xC4", "\xE4", -1},  // bytes above 0x7F are compared as they are, unsigned
        {"\xE4", "z", 1},
    };
    for (const Case& c : cases) {
        const int result = CompareLabels(c.a, c.b);
        // Only the sign is compared, because CompareLabels may return any magnitude.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Each test gets its own TempFolder to write files into.
class CsfTextFileLookup : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(CsfTextFileLookup, FindsLabelsInAnyLetterCase) {
    const auto path = folder.Write("english.csf", CsfWriter(3)
                                                      .Label("Launcher:Caption", 1)
                                                      .Text(L"Ironvale")
                                                      .Label("Launcher:Play", 1)
                                                      .Text(L"  Play  ")
                                                      .Label("launcher:caption", 1)
                                                      .Text(L"second")
                                                      .bytes());
    // The duplicate label still counts as an entry, so EntryCount is 3. Lookups answer with tidied
    // text, so "  Play  " comes back as "Play".
    const CsfTextFile file(path);
    EXPECT_EQ(file.Path(), path);
    EXPECT_EQ(file.EntryCount(), 3u);
    struct Case {
        const char* label;
        const wchar_t* text;
    } cases[] = {
        {"Launcher:Caption", L"Ironvale"},  // duplicate labels: the first in the file answers
        {"LAUNCHER:CAPTION", L"Ironvale"},
        {"launcher:play", L"Play"},
        {"Launcher:Unknown", nullptr},
        {"Launcher:Captio", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    // A null label, an empty label and a label that is only a prefix of a stored one all answer
    // with null rather than failing.
    for (const Case& c : cases) {
        const wchar_t* text = file.GetText(c.label);
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.label;
        } else {
            EXPECT_EQ(text, nullptr) << (c.label ? c.label : "(null)");
        }
    }
}

TEST_F(CsfTextFileLookup, MissingAndForeignFilesHaveNoEntries) {
    // A missing file and a file with other content both produce an object with no entries, and
    // neither stops construction.
    EXPECT_EQ(CsfTextFile(folder.Wide("absent.csf")).EntryCount(), 0u);
    EXPECT_EQ(CsfTextFile(folder.Write("foreign.csf", fixtures::ToBytes("BIGF not a string file at all"))).EntryCount(),
              0u);
}

TEST_F(CsfTextFileLookup, ReadsOutOfAMountedArchive) {
    FileSystem fileSystem;
    const Bytes csf = CsfWriter(1).Label("LanguageName:german", 1).Text(L"Deutsch").bytes();
    ASSERT_TRUE(fileSystem.MountArchive(
        folder.Write("lang.big", BigWriter().Add("Launcher\\german.csf", fixtures::AsText(csf)).Build())));
    // The path differs from the stored name in letter case and slash direction, yet the archive
    // entry is found, and Path() still returns the path exactly as given.
    const CsfTextFile file(L"launcher/GERMAN.csf", fileSystem);
    EXPECT_EQ(file.Path(), L"launcher/GERMAN.csf");
    EXPECT_STREQ(file.GetText("languagename:GERMAN"), L"Deutsch");
}

// Every cut of a valid file reads without leaving the bytes, and what it reads is part of the whole table.
TEST(ParseCsf, EveryTruncationReadsSafely) {
    // The file has four labels but the full table has three entries, because C:None has no text.
    const Bytes whole = CsfWriter(4)
                            .Label("A:One", 1)
                            .Text(L" one ")
                            .Label("B:Two", 2)
                            .TextWithExtra(L"two", "extra")
                            .Text(L"2")
                            .Label("C:None", 0)
                            .Label("D:Four", 1)
                            .TextWithExtra(L"four", "")
                            .bytes();
    const Table full = Parse(whole);
    ASSERT_EQ(full.size(), 3u);
    // Every length from zero up to one byte short of the whole file is tried.
    for (size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + size);  // its own allocation: overreads are caught
        const Table table = Parse(cut);
        // Every cut loses at least one entry, because the cut always falls before the end of
        // D:Four's text record.
        EXPECT_LT(table.size(), full.size()) << size;
        for (const auto& entry : table) EXPECT_NE(std::find(full.begin(), full.end(), entry), full.end()) << size;
        std::vector<CsfRecord> records;
        std::string problem;
        // The record reader is stricter than the launcher's reader: any cut at all is a failure,
        // and the failure must name its problem.
        EXPECT_FALSE(ParseCsfRecords(cut.data(), cut.size(), records, &problem)) << size;
        EXPECT_FALSE(problem.empty()) << size;
    }
}

TEST(WriteCsf, RecordsRoundTripWithEveryStoredDetail) {
    // Each record holds a label, its texts, an extra value per text and a flag per text. The
    // values include a zero inside a label, U+0000, U+FFFF, a lone surrogate and an empty label.
    std::vector<CsfRecord> records(4);
    records[0] = {"Launcher:Caption", {L"  Not tidied  "}, {""}, {false}};
    records[1] = {std::string("Odd\0Label", 9),
                  {std::wstring(L"a\0b\xFFFF\xD800", 5), L"second"},
                  {"voice\x01.wav", ""},
                  {true, false}};
    records[2] = {"Empty:Label", {}, {}, {}};
    records[3] = {"", {L""}, {std::string("\0", 1)}, {true}};
    const Bytes bytes = WriteCsf(records);

    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), " FSC");
    const Bytes headerTail(bytes.begin() + 4, bytes.begin() + 24);
    EXPECT_EQ(headerTail, (Bytes{3, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    std::vector<CsfRecord> read;
    std::string problem = "stale";
    ASSERT_TRUE(ParseCsfRecords(bytes.data(), bytes.size(), read, &problem));
    EXPECT_TRUE(problem.empty());
    // The records come back equal field by field, including what the launcher's reader drops: the
    // text after a zero, any further texts, and the extras.
    EXPECT_TRUE(read == records);
    // Writing the read records again gives the same bytes, so nothing is normalized along the way.
    // The launcher's reader, by contrast, cuts "Odd\0Label" at its zero, stops a text at U+0000,
    // tidies spaces and leaves out the label that has no text.
    EXPECT_EQ(WriteCsf(read), bytes);

    // The launcher's view of the same bytes.
    EXPECT_EQ(Parse(bytes), (Table{{"", L""}, {"Launcher:Caption", L"Not tidied"}, {"Odd", L"a"}}));
}

TEST(ParseCsfRecords, NamesWhatIsWrong) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* problem;
        size_t kept;
    } cases[] = {
        {"foreign", fixtures::ToBytes("hello, world, this is not CSF"), "not a CSF string file", 0},
        {"bad text magic", CsfWriter(1).Label("A", 1).Units("XXXX", L"x").bytes(), "not a text record", 0},
        {"bad label magic", CsfWriter(2).Label("A", 1).Text(L"a").Label("B", 1, "XXXX").bytes(), "not a label record",
         1},
        {"long label", CsfWriter(1).Label(std::string(kCsfMaxLabelBytes + 1, 'x'), 0).bytes(), "label longer", 0},
    };
    // Each damaged input must fail, name its problem in the message, and keep the records read
    // before the damage. The bad label magic keeps one record; the bad text magic keeps none,
    // because its label's text never completed.
    for (const Case& c : cases) {
        std::vector<CsfRecord> records;
        std::string problem;
        EXPECT_FALSE(ParseCsfRecords(c.bytes.data(), c.bytes.size(), records, &problem)) << c.what;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(records.size(), c.kept) << c.what;
    }
}

}  // namespace

namespace {

// Enough labels for the sort to move equal ones around if it were allowed to.
TEST(ParseCsf, DuplicateLabelsAnswerWithTheFirstInTheFile) {
    // There are 61 labels: 20 rounds of three plus A:First. Lower- and upper-case copies of one
    // label alternate with unrelated Z labels.
    CsfWriter writer(61);
    for (int i = 0; i < 20; ++i) {
        writer.Label("Dup:Label", 1).Text(L"copy " + std::to_wstring(i));
        writer.Label("Z:" + std::to_string(i), 1).Text(L"z");
        writer.Label("DUP:LABEL", 1).Text(L"capital copy " + std::to_wstring(i));
    }
    writer.Label("A:First", 1).Text(L"a");
    std::vector<CsfEntry> entries;
    ASSERT_TRUE(ParseCsf(writer.bytes().data(), writer.bytes().size(), entries));
    ASSERT_EQ(entries.size(), 61u);
    // Labels must come out in non-decreasing CompareLabels order.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(CompareLabels(entries[i - 1].label, entries[i].label), 0);
    // Equal labels keep their file order.
    std::vector<std::wstring> copies;
    for (const CsfEntry& entry : entries) {
        if (CompareLabels(entry.label, "dup:label") == 0) copies.push_back(entry.text);
    }
    // There are 40 copies, 20 of each spelling, and all are equal under CompareLabels.
    ASSERT_EQ(copies.size(), 40u);
    for (int i = 0; i < 20; ++i) {
        // The copies come out interleaved in file order, copy i then capital copy i, so the sort
        // kept equal labels where they were. This is why the first copy in the file answers a
        // lookup.
        EXPECT_EQ(copies[2 * i], L"copy " + std::to_wstring(i));
        EXPECT_EQ(copies[2 * i + 1], L"capital copy " + std::to_wstring(i));
    }
}

}  // namespace
