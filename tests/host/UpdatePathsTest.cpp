// The path rules of applying a patch list, the local patch argument and the SKU line exchange.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/UpdatePaths.h"

namespace {

struct PathCase {
    const char* path;
    bool inside;
};

TEST(StaysInsideInstallation, AcceptsOnlyPathsBelowTheStart)
{
    const PathCase cases[] = {
        {"game.exe", true},
        {"Data\\Maps\\map.big", true},
        {"Data/Maps/map.big", true},
        {"Data\\", true},
        {"Data\\..\\game.exe", true},
        {"a\\b\\..\\..\\c", true},
        {".\\game.exe", true},
        {"Data\\\\double.big", true},
        {"name with blanks.txt", true},
        {"", false},
        {"\\Windows\\system32\\x.dll", false},
        {"/etc/passwd", false},
        {"\\\\server\\share\\x", false},
        {"//server/share/x", false},
        {"C:\\Windows\\x.dll", false},
        {"c:relative.dll", false},
        {"file.txt:stream", false},
        {"..", false},
        {"..\\x", false},
        {"../x", false},
        {"Data\\..\\..\\x", false},
        {"a\\b\\..\\..\\..\\x", false},
        {"Data\\..", true},
        {"...\\x", false},
        {"Data\\.. \\x", false},
        {". .", false},
    };
    for (const PathCase& c : cases) EXPECT_EQ(StaysInsideInstallation(c.path), c.inside) << c.path;
}

struct NameCase {
    const wchar_t* argument;
    bool valid;
    const wchar_t* language;
    const wchar_t* version;
};

TEST(SplitLocalPatchName, TakesLanguageAndThreeVersionCharacters)
{
    const NameCase cases[] = {
        {L"IVL3EP1_english_1.2.patchinfo", true, L"english", L"1.2"},
        {L"ivl3ep1_German_1.3", true, L"German", L"1.3"},
        {L"IVL3EP1__1.2", true, L"", L"1.2"},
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

TEST(SkuLines, ExchangesTheThirdAndFourthOfSixLines)
{
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSkuLines("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n", lines));
    ASSERT_TRUE(SwapThirdAndFourthLines(lines));
    EXPECT_EQ(JoinSkuLines(lines), "one\r\ntwo\r\nfour\r\nthree\r\nfive\r\nsix\r\n");
}

TEST(SkuLines, ReadsLineEndsAsATextModeReaderDoes)
{
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSkuLines("a\nb\r\n\r\nc\rd\nlast", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c\rd", "last"}));
    ASSERT_TRUE(ReadSkuLines("", lines));
    EXPECT_TRUE(lines.empty());
}

TEST(SkuLines, FewerThanFourLinesAreLeftAlone)
{
    std::vector<std::string> lines{"1", "2", "3"};
    EXPECT_FALSE(SwapThirdAndFourthLines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(SkuLines, ALineLongerThanTheLimitRefusesTheFile)
{
    std::vector<std::string> lines;
    const std::string longest(kMaxSkuLineChars, 'x');
    ASSERT_TRUE(ReadSkuLines("a\n" + longest + "\r\nb\n", lines));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_FALSE(ReadSkuLines("a\n" + longest + "y\nb\n", lines));
}

}  // namespace
