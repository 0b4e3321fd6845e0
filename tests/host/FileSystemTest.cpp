// Whole-file reads: loose files first, then the mounted archives newest first; and the wide paths.
#include <gtest/gtest.h>

#include "launcher/files/FileSystem.h"
#include "launcher/platform/BinaryFile.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::BigWriter;
using fixtures::Bytes;
using fixtures::TempFolder;

// Every test reads through this helper. The buffer starts as {9, 9}, so a found read must replace
// it rather than append to it, and a miss must leave it empty instead of keeping stale bytes.
// `found` only ever holds the result of the latest call.
std::string Read(const FileSystem& fileSystem, const std::wstring& path, bool& found) {
    std::vector<uint8_t> bytes{9, 9};
    found = fileSystem.ReadWholeFile(path, bytes);
    if (!found) {
        EXPECT_TRUE(bytes.empty());
    }
    return std::string(bytes.begin(), bytes.end());
}

// Three archives are refused here: one with zero entries, one that is missing, and one whose bytes
// are not an archive. `ArchiveCount` stays at 0 after all three, so a refused mount adds nothing,
// and a single entry is enough to be mounted.
TEST(FileSystem, MountsOnlyArchivesWithEntries) {
    TempFolder folder;
    FileSystem fileSystem;
    EXPECT_FALSE(fileSystem.MountArchive(folder.Write("none.big", BigWriter().EntryCount(0).Build())));
    EXPECT_FALSE(fileSystem.MountArchive(folder.Wide("missing.big")));
    EXPECT_FALSE(fileSystem.MountArchive(folder.Write("foreign.big", fixtures::ToBytes("not an archive at all"))));
    EXPECT_EQ(fileSystem.ArchiveCount(), 0u);
    EXPECT_TRUE(fileSystem.MountArchive(folder.Write("one.big", BigWriter().Add("a", "1").Build())));
    EXPECT_EQ(fileSystem.ArchiveCount(), 1u);
}

// The stored name uses lower case and forward slashes. A request with capitals and backslashes
// still reaches it, so both sides are folded before they are compared.
TEST(FileSystem, ArchiveLookupsFoldCapitalsAndBackslashes) {
    TempFolder folder;
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.MountArchive(
        folder.Write("lang.big", BigWriter().Add("data/launcher/english.csf", "strings").Build())));
    bool found = false;
    EXPECT_EQ(Read(fileSystem, L"Data\\Launcher\\ENGLISH.csf", found), "strings");
    EXPECT_TRUE(found);
    // The whole request must match: no partial or suffix matches.
    Read(fileSystem, L"launcher\\english.csf", found);
    EXPECT_FALSE(found);
}

// `second.big` is mounted last, so it answers `shared.txt` even though it stores the name as
// `Shared.txt`. A name found only in the earlier archive still falls through to that archive.
TEST(FileSystem, LaterArchiveWinsAndEarlierOnesStillAnswer) {
    TempFolder folder;
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.MountArchive(
        folder.Write("first.big", BigWriter().Add("shared.txt", "first").Add("only-first.txt", "1").Build())));
    ASSERT_TRUE(fileSystem.MountArchive(folder.Write("second.big", BigWriter().Add("Shared.txt", "second").Build())));
    bool found = false;
    EXPECT_EQ(Read(fileSystem, L"shared.txt", found), "second");
    EXPECT_EQ(Read(fileSystem, L"only-first.txt", found), "1");
    // This checks only the `only-first.txt` read, because `found` is overwritten on each call.
    EXPECT_TRUE(found);
    Read(fileSystem, L"nowhere.txt", found);
    EXPECT_FALSE(found);
}

// The member's name is the file's full narrow path, so the same wide request can match either the
// disk or the archive. The disk file is checked on each read, not once at mount time: after it is
// removed, the archive answers.
TEST(FileSystem, LooseFileWinsOverAnArchiveMember) {
    TempFolder folder;
    const std::string loose = folder.Narrow("readme.txt");
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.MountArchive(folder.Write("pack.big", BigWriter().Add(loose, "from the archive").Build())));
    folder.Write("readme.txt", fixtures::ToBytes("from the disk"));
    bool found = false;
    EXPECT_EQ(Read(fileSystem, folder.Wide("readme.txt"), found), "from the disk");
    std::filesystem::remove(folder.Root() / "readme.txt");
    EXPECT_EQ(Read(fileSystem, folder.Wide("readme.txt"), found), "from the archive");
    EXPECT_TRUE(found);
}

// An empty file on disk and an empty archive member both report found with an empty buffer.
// Because `Read` seeds two bytes, an empty result here can only come from a successful read.
TEST(FileSystem, EmptyFilesAndMembersGiveEmptyBuffers) {
    TempFolder folder;
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.MountArchive(folder.Write("pack.big", BigWriter().Add("empty.bin", "").Build())));
    bool found = false;
    // `Write` returns the written file's wide path, which is passed straight in as the request.
    EXPECT_EQ(Read(fileSystem, folder.Write("zero.txt", Bytes()), found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(Read(fileSystem, L"empty.bin", found), "");
    EXPECT_TRUE(found);
}

// `found` starts true, so each false here comes from the call itself: a folder, a missing file and
// an empty path are all misses.
TEST(FileSystem, FoldersAndMissingFilesAreNotFiles) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Root() / "sub");
    FileSystem fileSystem;
    bool found = true;
    Read(fileSystem, folder.Wide("sub"), found);
    EXPECT_FALSE(found);
    Read(fileSystem, folder.Wide("missing.txt"), found);
    EXPECT_FALSE(found);
    Read(fileSystem, L"", found);
    EXPECT_FALSE(found);
}

// The file is created from a UTF-8 name and read back by a UTF-16 path, so the wide path must
// reach the system unchanged, surrogate pair included.
TEST(FileSystem, WidePathsWithAccentsAndSurrogatePairs) {
    TempFolder folder;
    // "Grüße" and U+1D11E (a musical symbol, outside the 16-bit range) in the file name.
    const std::string name =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xF0\x9D\x84\x9E.txt";
    folder.Write(name, fixtures::ToBytes("wide"));
    const std::wstring wide =
        folder.Wide("") + L"Gr\u00FC\u00DFe " + std::wstring{wchar_t(0xD834), wchar_t(0xDD1E)} + L".txt";
    FileSystem fileSystem;
    bool found = false;
    EXPECT_EQ(Read(fileSystem, wide, found), "wide");
    EXPECT_TRUE(found);
}

TEST(Utf8Conversion, RoundTripsAndReplacesWhatCannotBeEncoded) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"plain", "plain"},
        {L"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {std::wstring(1, L'\0'), std::string(1, '\0')},
    };
    // The case holding a single NUL round-trips, so both conversions go by length and not by a
    // terminator.
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide);
    }
    EXPECT_EQ(Utf16ToUtf8(std::wstring{wchar_t(0xD800), L'x'}), "\xEF\xBF\xBDx");  // unpaired surrogate
    // Invalid input becomes U+FFFD, which is EF BF BD in UTF-8. A cut sequence yields one
    // replacement, while an overlong or encoded-surrogate sequence yields one per byte: 2 for C0
    // AF and 3 for ED A0 80. The character after an unpaired surrogate is kept.
    EXPECT_EQ(Utf8ToUtf16("\xC3"), L"\uFFFD");                                     // cut sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), L"\uFFFD\uFFFD");                           // overlong
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");                 // encoded surrogate
}

}  // namespace
