// The BIG directory: header checks, name folding and order, damaged directories and member reads.
#include <gtest/gtest.h>

#include "launcher/files/BigArchive.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::BigWriter;
using fixtures::Bytes;
using fixtures::TempFolder;

// This collects the names in the archive's order, so a test can compare the whole sorted sequence
// at once.
std::vector<std::wstring> Names(const std::vector<BigEntry>& entries) {
    std::vector<std::wstring> names;
    for (const BigEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// A missing member and an empty member both give "", so callers must check found to tell them
// apart.
std::string ReadMember(const BigArchive& archive, const std::wstring& name, bool& found) {
    std::vector<uint8_t> bytes;
    found = archive.Read(name, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Only A-Z lower-case and only backslash becomes "/"; the neighbouring characters and non-ASCII
// capitals stay as they are.
TEST(FoldArchiveName, FoldsCapitalsAndBackslashesOnly) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"Data\\Art\\Foo.TGA", L"data/art/foo.tga"},
        {L"already/lower.txt", L"already/lower.txt"},
        {L"@[`{AZaz", L"@[`{azaz"},            // the neighbours of A..Z stay
        {L"\u00C4\u00D6X", L"\u00C4\u00D6x"},  // only ASCII capitals fold
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldArchiveName(c.in), c.out);
}

// The valid headers hold the count 2 at bytes 8..11 and the header size 0x20 at bytes 12..15, most
// significant byte first. The magic must match exactly, in upper case, and 15 bytes are not
// enough.
TEST(ParseBigHeader, AcceptsOnlyTheTwoMagicsInSixteenBytes) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {std::string("BIGF\0\0\0\0\0\0\0\2\0\0\0\x20", 16), true},
        {std::string("BIG4\0\0\0\0\0\0\0\2\0\0\0\x20", 16), true},
        {std::string("BIGG\0\0\0\0\0\0\0\2\0\0\0\x20", 16), false},
        {std::string("bigf\0\0\0\0\0\0\0\2\0\0\0\x20", 16), false},
        {std::string("BIGF\0\0\0\0\0\0\0\2\0\0\0", 15), false},
        {std::string(), false},
    };
    for (const Case& c : cases) {
        const BigHeader header = ParseBigHeader(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // The first four bytes, the magic, identify the failing case.
        EXPECT_EQ(header.valid, c.valid) << c.bytes.substr(0, 4);
        if (c.valid) {
            EXPECT_EQ(header.entryCount, 2u);
            EXPECT_EQ(header.headerSize, 0x20u);
        }
    }
}

TEST(BigArchive, BothMagicsAreReadAlike) {
    TempFolder folder;
    for (const char* magic : {"BIGF", "BIG4"}) {
        const auto path = folder.Write(std::string(magic) + ".big",
                                       BigWriter(magic).Add("Data\\Readme.txt", "hello").Add("b.bin", "xy").Build());
        const BigArchive archive(path);
        EXPECT_EQ(archive.Path(), path);
        ASSERT_EQ(archive.EntryCount(), 2u) << magic;
        // Names are stored folded and sorted, so "Data\\Readme.txt" appears as "data/readme.txt"
        // after "b.bin".
        EXPECT_EQ(Names(archive.Entries()), (std::vector<std::wstring>{L"b.bin", L"data/readme.txt"}));
        bool found = false;
        // The lookup folds the query as well, so an upper-case name with backslashes finds the
        // member.
        EXPECT_EQ(ReadMember(archive, L"DATA\\README.TXT", found), "hello");
        EXPECT_TRUE(found) << magic;
    }
}

TEST(BigArchive, EntriesAreSortedOrdinallyWithPrefixesFirst) {
    const Bytes bytes = BigWriter().Add("b", "").Add("AB", "").Add("a\\b", "").Add("A", "").Add("a~", "").Build();
    const BigHeader header = ParseBigHeader(bytes.data(), bytes.size());
    ASSERT_TRUE(header.valid);
    // The directory starts right after the 16-byte header and is headerSize minus 16 bytes long.
    const auto entries = ParseBigDirectory(bytes.data() + 16, header.headerSize - 16, header.entryCount);
    // Folded names compare by code unit: "/" is below "b", which is below "~", and a prefix such
    // as "a" sorts before every longer name that starts with it.
    EXPECT_EQ(Names(entries), (std::vector<std::wstring>{L"a", L"a/b", L"ab", L"a~", L"b"}));
}

TEST(BigArchive, NameBytesWidenOneUnitEach) {
    TempFolder folder;
    const auto path = folder.Write("latin.big", BigWriter().Add("Caf\xC9.txt", "menu").Build());
    const BigArchive archive(path);
    ASSERT_EQ(archive.EntryCount(), 1u);
    EXPECT_EQ(archive.Entries()[0].name, L"caf\u00C9.txt");  // U+00C9 is not an ASCII capital
    bool found = false;
    EXPECT_EQ(ReadMember(archive, L"CAF\u00C9.TXT", found), "menu");
    EXPECT_TRUE(found);
}

// A directory that ends before its stated count keeps the entries read so far.
TEST(ParseBigDirectory, StopsAtAnEntryThatRunsPastTheDirectory) {
    const Bytes full = BigWriter().Add("one", "1").Add("two", "22").Add("three", "333").Build();
    // Each entry takes 8 bytes plus its name and terminator: 12 for "one", 12 for "two" and 14 for
    // "three". That is 38 directory bytes, ending at 54.
    const size_t directoryEnd = 16 + (8 + 4) + (8 + 4) + (8 + 6);
    struct Case {
        const char* what;
        size_t directoryBytes;
        size_t expected;
    } cases[] = {
        {"whole directory", directoryEnd - 16, 3},
        {"third name lacks its terminator", directoryEnd - 16 - 1, 2},
        {"third entry cut inside its size", 12 + 12 + 6, 2},
        {"third entry cut before it starts", 12 + 12, 2},
        {"first entry cut inside its name", 10, 0},
        {"no directory bytes", 0, 0},
    };
    // 37 bytes lose the third terminator, 30 stop 6 bytes into the third entry's 8 fixed bytes, 24
    // end before it starts, and 10 end two bytes into the first name.
    for (const Case& c : cases) {
        const auto entries = ParseBigDirectory(full.data() + 16, c.directoryBytes, 3);
        EXPECT_EQ(entries.size(), c.expected) << c.what;
    }
    // A count far above what the bytes hold is only a limit.
    EXPECT_EQ(ParseBigDirectory(full.data() + 16, directoryEnd - 16, 0xFFFFFFFFu).size(), 3u);
    // A count below what the bytes hold stops the parse early.
    EXPECT_EQ(ParseBigDirectory(full.data() + 16, directoryEnd - 16, 1).size(), 1u);
    EXPECT_TRUE(ParseBigDirectory(nullptr, 0, 5).empty());
}

TEST(BigArchive, TruncatedDirectoryKeepsTheEntriesReadBeforeTheEnd) {
    TempFolder folder;
    // The count says three, the header size ends the directory inside the third entry.
    const uint32_t headerSize = 16 + 12 + 12 + 6;
    // 46 ends 6 bytes into the third entry, which starts at 40, so only "one" and "two" survive.
    const auto path = folder.Write(
        "cut.big", BigWriter().Add("one", "1").Add("two", "22").Add("three", "333").HeaderSize(headerSize).Build());
    const BigArchive archive(path);
    EXPECT_EQ(Names(archive.Entries()), (std::vector<std::wstring>{L"one", L"two"}));
}

TEST(BigArchive, BadHeadersGiveNoEntries) {
    TempFolder folder;
    const Bytes good = BigWriter().Add("a.txt", "a").Build();
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header size 0", BigWriter().Add("a.txt", "a").HeaderSize(0).Build()},
        {"header size 15", BigWriter().Add("a.txt", "a").HeaderSize(15).Build()},
        {"header size 16: an empty directory", BigWriter().Add("a.txt", "a").HeaderSize(16).Build()},
        {"header size past the end of the file", BigWriter().Add("a.txt", "a").HeaderSize(0xFFFFFFF0u).Build()},
        {"wrong magic", BigWriter("BIGX").Add("a.txt", "a").Build()},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 12)},
        {"empty file", Bytes()},
        {"entry count 0", BigWriter().Add("a.txt", "a").EntryCount(0).Build()},
    };
    // Every damaged header gives an empty archive rather than an error; a header size of 16 leaves
    // an empty directory.
    for (const Case& c : cases) {
        const BigArchive archive(folder.Write("bad.big", c.bytes));
        EXPECT_EQ(archive.EntryCount(), 0u) << c.what;
    }
    // A file that does not exist also gives no entries.
    EXPECT_EQ(BigArchive(folder.Wide("missing.big")).EntryCount(), 0u);
    EXPECT_EQ(BigArchive(folder.Write("good.big", good)).EntryCount(), 1u);
}

TEST(BigArchive, DuplicateNamesAnswerWithTheFirstInTheFile) {
    TempFolder folder;
    // In file order "B.txt" comes before "b.TXT"; both fold to "b.txt". Enough other members surround them
    // for the sort to move equal names around if it were allowed to.
    BigWriter writer;
    // Sixty unrelated members come before the duplicates, and sixty more are interleaved with the
    // copies.
    for (int i = 0; i < 30; ++i) writer.Add("z" + std::to_string(i), "z").Add("a" + std::to_string(i), "a");
    writer.Add("B.txt", "first");
    for (int i = 0; i < 30; ++i) writer.Add("b.TXT", "copy " + std::to_string(i)).Add("m" + std::to_string(i), "m");
    const BigArchive archive(folder.Write("dup.big", writer.Build()));
    // 60 + 1 + 60 members, with every duplicate kept in the directory.
    ASSERT_EQ(archive.EntryCount(), 121u);
    bool found = false;
    // Among equal folded names, the lookup answers with the earliest in file order, so the sort
    // must keep file order for equal names.
    EXPECT_EQ(ReadMember(archive, L"b.txt", found), "first");
    EXPECT_TRUE(found);
}

TEST(BigArchive, MemberReads) {
    TempFolder folder;
    // AddPlaced sets the offset and size directly. "past-end" starts beyond the file, "runs-over"
    // ends beyond it, "wraps" overflows 32 bits when offset and size are added, and offset 0 with
    // size 1 reads the magic's first byte.
    const Bytes bytes = BigWriter()
                            .Add("empty.txt", "")
                            .Add("text.txt", "content")
                            .AddPlaced("past-end.bin", 0x10000, 4)
                            .AddPlaced("runs-over.bin", 16, 0x10000)
                            .AddPlaced("wraps.bin", 0xFFFFFFFFu, 2)
                            .AddPlaced("last-byte.bin", 0, 1)
                            .Build();
    const BigArchive archive(folder.Write("members.big", bytes));
    struct Case {
        std::wstring name;
        bool found;
        std::string content;
    } cases[] = {
        {L"empty.txt", true, ""},  // an empty buffer, not none
        {L"Text.TXT", true, "content"}, {L"past-end.bin", false, ""},  {L"runs-over.bin", false, ""},
        {L"wraps.bin", false, ""},      {L"last-byte.bin", true, "B"}, {L"not-there.txt", false, ""},
        {L"text.tx", false, ""},        {L"text.txt2", false, ""},     {L"", false, ""},
    };
    for (const Case& c : cases) {
        // out starts non-empty, so a found read must replace its contents; "empty.txt" must leave
        // it empty. "text.tx" and "text.txt2" show that names must match whole, not as prefixes.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(archive.Read(c.name, out), c.found) << std::string(c.name.begin(), c.name.end());
        if (c.found) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.content);
        }
    }
}

// The directory is parsed once, but each Read opens the path again. The rewritten file, with the
// same layout, therefore gives "new".
TEST(BigArchive, MemberReadsReopenTheFile) {
    TempFolder folder;
    const auto path = folder.Write("live.big", BigWriter().Add("a.txt", "old").Build());
    const BigArchive archive(path);
    Bytes changed = BigWriter().Add("a.txt", "new").Build();
    folder.Write("live.big", changed);
    bool found = false;
    EXPECT_EQ(ReadMember(archive, L"a.txt", found), "new");
    std::filesystem::remove(folder.Root() / "live.big");
    // Once the file is gone, the read fails and the buffer it returns is empty.
    EXPECT_EQ(ReadMember(archive, L"a.txt", found), "");
    EXPECT_FALSE(found);
}

}  // namespace
