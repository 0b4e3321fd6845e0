// Replay headers read from real files of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/replays/ReplayHeaderWin.h"
#include "launcher/replays/ReplayHeader.h"
#include "tests/support/TempFolder.h"

namespace {

// Deleter for the find handle held in a unique_ptr, so a failing ASSERT that leaves the test early
// still closes it.
struct FindCloser {
    void operator()(HANDLE handle) const { FindClose(handle); }
};

// A header for version 1.9 with a title, a map and four players; the description keeps its default
// value, which the first test expects to read back empty.
std::vector<uint8_t> SkirmishBytes() {
    ReplayHeaderFields fields;
    fields.major = 1;
    fields.minor = 9;
    fields.title = L"Skirmish";
    fields.mapName = L"Ashen Ford";
    fields.playerCount = 4;
    std::vector<uint8_t> bytes = WriteReplayHeader(fields);
    bytes.insert(bytes.end(), 5000, 0xAB);  // the match itself, never read
    return bytes;
}

TEST(ReplayHeaderTest, ReadsAReplayByPlainOrQuotedPath) {
    TempFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"My Replays\\last game.EFReplay", SkirmishBytes()));
    const std::wstring path = folder.PathOf(L"My Replays\\last game.EFReplay");
    // The same file given four ways: plain, fully quoted, with only an opening quote, and quoted
    // with text after the closing quote. Each one must read.
    const std::wstring paths[] = {path, L"\"" + path + L"\"", L"\"" + path, L"\"" + path + L"\" -ignored"};
    for (const std::wstring& given : paths) {
        ReplayHeader header;
        std::wstring version = L"unchanged";
        ASSERT_TRUE(header.Read(given, version)) << given;
        EXPECT_EQ(version, L"1.9");
        EXPECT_EQ(header.title, L"Skirmish");
        EXPECT_EQ(header.description, L"");
        EXPECT_EQ(header.mapName, L"Ashen Ford");
        EXPECT_EQ(header.playerCount, L"4");
        EXPECT_FALSE(header.fileDate.empty());
        // The date is compared against the helper run on the unquoted path, so quoting the path
        // passed to Read must not change the date it finds.
        EXPECT_EQ(header.fileDate, FileCreationText(path));
    }
}

// Six inputs that are no replay: a changed start, a changed last byte, a truncated file, an empty
// file, a folder, and a missing file. Read must return false for each without touching the version
// it was given.
TEST(ReplayHeaderTest, WhatIsNoReplayGivesFalseAndKeepsTheVersion) {
    TempFolder folder;
    std::vector<uint8_t> lower = SkirmishBytes();
    // Overwrites the first 18 bytes of a valid header with this text.
    std::copy_n("i&v3 replay header", 18, lower.begin());
    std::vector<uint8_t> negative = WriteReplayHeader(ReplayHeaderFields{});
    // Sets the top bit of the last header byte of a header built from default fields.
    negative.back() = 0x80;
    std::vector<uint8_t> cut = SkirmishBytes();
    // Keeps only the first 36 bytes; the test expects this to be too short for a header.
    cut.resize(36);
    ASSERT_TRUE(folder.WriteFile(L"lower.EFReplay", lower));
    ASSERT_TRUE(folder.WriteFile(L"negative.EFReplay", negative));
    ASSERT_TRUE(folder.WriteFile(L"cut.EFReplay", cut));
    ASSERT_TRUE(folder.WriteFile(L"empty.EFReplay", std::string()));
    ASSERT_TRUE(folder.MakeFolder(L"folder.EFReplay"));
    const std::wstring names[] = {L"lower.EFReplay", L"negative.EFReplay", L"cut.EFReplay",
                                  L"empty.EFReplay", L"folder.EFReplay",   L"missing.EFReplay"};
    for (const std::wstring& name : names) {
        ReplayHeader header;
        std::wstring version = L"unchanged";
        EXPECT_FALSE(header.Read(folder.PathOf(name), version)) << name;
        EXPECT_EQ(version, L"unchanged") << name;
    }
}

TEST(ReplayHeaderTest, NothingIsReadFromAMissingFile) {
    TempFolder folder;
    ReplayHeader header;
    std::wstring version = L"unchanged";
    EXPECT_FALSE(header.Read(L"\"" + folder.PathOf(L"gone.EFReplay") + L"\"", version));
    // After a failed open, the fields of a fresh header stay empty.
    EXPECT_EQ(header.fileDate, L"");
    EXPECT_EQ(header.title, L"");
    EXPECT_EQ(header.playerCount, L"");
    EXPECT_FALSE(header.Read(L"", version));
    EXPECT_FALSE(header.Read(L"\"\"", version));
    EXPECT_EQ(version, L"unchanged");
}

// A wrong magic is found only after the whole header was read, so the texts are there; the result is no
// replay all the same.
TEST(ReplayHeaderTest, WrongMagicStillFillsTheTexts) {
    TempFolder folder;
    std::vector<uint8_t> bytes = SkirmishBytes();
    // Only the first byte is changed, so every field after it is still valid.
    bytes[0] = 'X';
    ASSERT_TRUE(folder.WriteFile(L"x.EFReplay", bytes));
    ReplayHeader header;
    std::wstring version;
    EXPECT_FALSE(header.Read(folder.PathOf(L"x.EFReplay"), version));
    EXPECT_EQ(header.title, L"Skirmish");
    EXPECT_EQ(header.playerCount, L"4");
    // The version started empty, so this checks that Read wrote nothing to it.
    EXPECT_EQ(version, L"");
}

// A path of 259 characters is read; a longer one is no replay, even when the file exists, rather than a
// path cut to another name.
TEST(ReplayHeaderTest, PathsBeyondTheLimitAreNoReplay) {
    TempFolder folder;
    const std::wstring extension = L".EFReplay";
    // Length of everything in the path except the run of 'r' characters. Example: with a
    // 60-character folder, fixed is 60 + 1 + 9 = 70, the longest name is 189 r's plus the
    // extension, and its full path is 60 + 1 + 198 = 259.
    const size_t fixed = folder.Path().size() + 1 + extension.size();
    // Leaves room for at least 59 r's, so neither name length goes negative.
    ASSERT_LT(fixed, 200u);
    const std::wstring longestName = std::wstring(259 - fixed, L'r') + extension;
    const std::wstring tooLongName = std::wstring(260 - fixed, L'r') + extension;
    ASSERT_TRUE(folder.WriteFile(longestName, SkirmishBytes()));
    ASSERT_TRUE(folder.WriteFile(tooLongName, SkirmishBytes()));
    ASSERT_EQ(folder.PathOf(longestName).size(), 259u);
    ReplayHeader header;
    std::wstring version;
    // Quoted, this string is 261 characters long, yet it reads, so the limit applies to the path
    // inside the quotes.
    EXPECT_TRUE(header.Read(L"\"" + folder.PathOf(longestName) + L"\"", version));
    EXPECT_EQ(version, L"1.9");
    version.clear();
    EXPECT_FALSE(header.Read(folder.PathOf(tooLongName), version));
    EXPECT_EQ(version, L"");
}

TEST(ReplayHeaderTest, CreationTextIsLocalShortDateBlankTime) {
    TempFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"r.EFReplay", SkirmishBytes()));
    const std::wstring path = folder.PathOf(L"r.EFReplay");

    // The expected text from the listing's creation time, converted by other calls than the launcher's.
    WIN32_FIND_DATAW data = {};
    HANDLE raw = FindFirstFileW(path.c_str(), &data);
    ASSERT_NE(raw, INVALID_HANDLE_VALUE);
    // Closes the find handle on every way out of the test, including failing ASSERTs.
    std::unique_ptr<void, FindCloser> find(raw);
    FILETIME localFile = {};
    SYSTEMTIME local = {};
    ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftCreationTime, &localFile));
    ASSERT_TRUE(FileTimeToSystemTime(&localFile, &local));
    wchar_t date[255] = {};
    wchar_t time[255] = {};
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 255), 0);
    ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, 255), 0);

    const std::wstring text = FileCreationText(path);
    // Expected form: the short date, one blank, then the time, both in the user's locale.
    EXPECT_EQ(text, std::wstring(date) + L" " + time);
    EXPECT_NE(text.find(std::to_wstring(local.wYear)), std::wstring::npos) << text;
    // Unlike Read, FileCreationText does not strip quotes, so a quoted path finds no file and
    // gives empty text.
    EXPECT_EQ(FileCreationText(L"\"" + path + L"\""), L"");
    EXPECT_EQ(FileCreationText(folder.PathOf(L"missing.EFReplay")), L"");
}

}  // namespace
