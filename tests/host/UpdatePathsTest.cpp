// The path rules of applying a patch list, the local patch argument and the SKU line exchange.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/list/UpdatePaths.h"

namespace {

struct PathCase {
    const wchar_t* path;
    bool inside;
};

// Path rules the table checks: either slash separates parts, and ".." is accepted while the
// running depth stays at zero or above. For example, "a\\b\\..\\..\\c" goes 1, 2, 1, 0, 1 and is
// accepted, while "a\\b\\..\\..\\..\\x" reaches -1 and is refused. "Data\\.." ends at depth 0 and
// is accepted. Empty, rooted, drive-qualified and UNC paths, any colon, and parts such as "...",
// ".. " or ". ." are refused.
TEST(StaysInsideInstallation, AcceptsOnlyPathsBelowTheStart) {
    const PathCase cases[] = {
        {L"game.exe", true},
        {L"Data\\Maps\\map.big", true},
        {L"Data/Maps/map.big", true},
        {L"Data\\", true},
        {L"Data\\..\\game.exe", true},
        {L"a\\b\\..\\..\\c", true},
        {L".\\game.exe", true},
        {L"Data\\\\double.big", true},
        {L"name with blanks.txt", true},
        {L"", false},
        {L"\\Windows\\system32\\x.dll", false},
        {L"/etc/passwd", false},
        {L"\\\\server\\share\\x", false},
        {L"//server/share/x", false},
        {L"C:\\Windows\\x.dll", false},
        {L"c:relative.dll", false},
        {L"file.txt:stream", false},
        {L"Data\\file.txt::$DATA", false},
        {L"..", false},
        {L"..\\x", false},
        {L"../x", false},
        {L"Data\\..\\..\\x", false},
        {L"a\\b\\..\\..\\..\\x", false},
        {L"Data\\..", true},
        {L"...\\x", false},
        {L"Data\\.. \\x", false},
        {L". .", false},
        // The bytes 0x95 0x5C are one character in code page 932 (U+8868): what a byte check takes for
        // "\x95\\x\\" is one part, and the four ".." then climb out of the installation.
        {L"\u8868x\\\u8868x\\..\\..\\..\\..\\Windows\\evil.dll", false},
        {L"\u8868x\\\u8868x\\..\\..\\game.exe", true},
        {L"\u8868\\data.big", true},
        // Devices, in any part and with or without an extension.
        {L"CON", false},
        {L"Data\\nul.txt", false},
        {L"aux\\x.dll", false},
        {L"Data\\Com1.dat", false},
        {L"lpt9", false},
        {L"PRN .log", false},
        {L"conout$", false},
        {L"Data\\com\u00B9.txt", false},
        {L"console.txt", true},
        {L"com10.txt", true},
        {L"lpt0", true},
        {L"Data\\nul_file.txt", true},
    };
    // A failure names its row only by the path's length in wide characters, e.g. 8 for "game.exe".
    for (const PathCase& c : cases)
        EXPECT_EQ(StaysInsideInstallation(c.path), c.inside) << static_cast<int>(std::wstring(c.path).size());
}

// The full path must start with the folder, compared without regard to case, then a backslash and
// at least one more character. The folder itself, with or without a trailing backslash, is not
// below it. "Ivl3Evil" shares the prefix but has no part boundary after it.
TEST(IsBelowFolder, NeedsTheFolderAndAPartBoundary) {
    const struct {
        const wchar_t* full;
        bool below;
    } cases[] = {
        {L"C:\\Games\\Ivl3\\game.exe", true},
        {L"c:\\games\\IVL3\\Data\\x.big", true},
        {L"C:\\Games\\Ivl3", false},
        {L"C:\\Games\\Ivl3\\", false},
        {L"C:\\Games\\Ivl3Evil\\x.dll", false},
        {L"C:\\Games\\x.dll", false},
        {L"C:\\Windows\\evil.dll", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBelowFolder(c.full, L"C:\\Games\\Ivl3"), c.below) << static_cast<int>(std::wstring(c.full).size());
    // An empty folder has nothing below it, so every path is refused.
    EXPECT_FALSE(IsBelowFolder(L"C:\\x", L""));
}

// Only a drive's own "C:" colon is allowed. A UNC path has no drive, so any colon in it names a
// stream.
TEST(NamesDataStream, AnyColonAfterTheDrive) {
    EXPECT_FALSE(NamesDataStream(L"C:\\Games\\game.exe"));
    EXPECT_TRUE(NamesDataStream(L"C:\\Games\\game.exe:hidden"));
    EXPECT_TRUE(NamesDataStream(L"C:\\Games\\game.exe::$DATA"));
    EXPECT_TRUE(NamesDataStream(L"\\\\server\\share\\a:b"));
    EXPECT_FALSE(NamesDataStream(L"\\\\server\\share\\a"));
}

struct NameCase {
    const wchar_t* argument;
    bool valid;
    const wchar_t* language;
    const wchar_t* version;
};

// The argument must start with the SKU, compared without regard to case, then "_", a non-empty
// language kept in its own case, "_" and three version characters with no slash among them. Text
// after the three is ignored ("_more", ".patchinfo") unless it holds a backslash or colon, which
// refuses the whole argument. A language holding "\\", "." or "*" is refused.
TEST(SplitLocalPatchName, TakesLanguageAndThreeVersionCharacters) {
    const NameCase cases[] = {
        {L"IVL3EP1_english_1.2.patchinfo", true, L"english", L"1.2"},
        {L"ivl3ep1_German_1.3", true, L"German", L"1.3"},
        // The argument names a file beside the launcher; its language and version are names, not paths.
        {L"IVL3EP1__1.2", false, L"", L""},
        {L"IVL3EP1_..\\..\\x_1.2", false, L"", L""},
        {L"IVL3EP1_eng*_1.2", false, L"", L""},
        {L"IVL3EP1_english_1/2", false, L"", L""},
        {L"IVL3EP1_english_1.2\\..\\..\\list", false, L"", L""},
        {L"IVL3EP1_english_1.2:stream", false, L"", L""},
        {L"IVL3EP1_english_1.2_more", true, L"english", L"1.2"},
        {L"IVL3EP1_english_1.", false, L"", L""},
        {L"IVL3EP1_english_", false, L"", L""},
        {L"IVL3EP1_english", false, L"", L""},
        {L"IVL3EP1english_1.2", false, L"", L""},
        {L"OTHER_english_1.2", false, L"", L""},
        {L"IVL3EP", false, L"", L""},
        {L"", false, L"", L""},
    };
    for (const NameCase& c : cases) {
        // Both outputs start as "unchanged" but are compared only after a successful split, so
        // what a refused split leaves in them is not checked.
        std::wstring language = L"unchanged";
        std::wstring version = L"unchanged";
        const bool valid = SplitLocalPatchName(c.argument, L"IVL3EP1", language, version);
        EXPECT_EQ(valid, c.valid) << static_cast<int>(std::wstring(c.argument).size());
        if (valid && c.valid) {
            EXPECT_EQ(language, c.language);
            EXPECT_EQ(version, c.version);
        }
    }
}

// Reading splits on "\r\n", the swap exchanges the lines at indices 2 and 3, and joining writes
// "\r\n" after every line, the last one included.
TEST(SkuLines, ExchangesTheThirdAndFourthOfSixLines) {
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSkuLines("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n", lines));
    ASSERT_TRUE(SwapThirdAndFourthLines(lines));
    EXPECT_EQ(JoinSkuLines(lines), "one\r\ntwo\r\nfour\r\nthree\r\nfive\r\nsix\r\n");
}

// Both "\n" and "\r\n" end a line, a lone "\r" stays inside its line, "\r\n\r\n" gives an empty
// line, and a last line with no end is kept. Empty text succeeds with no lines, replacing what the
// vector held.
TEST(SkuLines, ReadsLineEndsAsATextModeReaderDoes) {
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSkuLines("a\nb\r\n\r\nc\rd\nlast", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c\rd", "last"}));
    ASSERT_TRUE(ReadSkuLines("", lines));
    EXPECT_TRUE(lines.empty());
}

// With three lines there is no fourth, so the swap reports false and the vector is left as it was.
TEST(SkuLines, FewerThanFourLinesAreLeftAlone) {
    std::vector<std::string> lines{"1", "2", "3"};
    EXPECT_FALSE(SwapThirdAndFourthLines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
}

// A line of exactly kMaxSkuLineChars characters is read, even before "\r\n", so the "\r" does not
// count toward the limit. One character more refuses the whole text.
TEST(SkuLines, ALineLongerThanTheLimitRefusesTheFile) {
    std::vector<std::string> lines;
    const std::string longest(kMaxSkuLineChars, 'x');
    ASSERT_TRUE(ReadSkuLines("a\n" + longest + "\r\nb\n", lines));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_FALSE(ReadSkuLines("a\n" + longest + "y\nb\n", lines));
}

}  // namespace
