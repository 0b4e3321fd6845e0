// SKU definition files: the "set-exe " line of the content, the version in a file name and the order of
// versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/install/SkuContent.h"

namespace {

// One row of the table below: name only tags failures, found is the expected return, and value
// counts only when found is true.
struct ContentCase {
    const char* name;
    std::string content;
    bool found;
    std::string value;
};

// A line's leading and trailing blanks and tabs are dropped (vertical tab and form feed stay), the
// keyword matches in any letter case and must start the line, and exactly one blank must follow
// it. Everything after that blank up to the line's end is the value, including its own leading
// blanks and tabs. CR and LF each end a line, a zero byte ends the text, and a value empty after
// trimming is no match.
TEST(FindSetExeValue, TakesTheFirstSetExeLine) {
    const ContentCase cases[] = {
        {"plain", "set-exe game.exe", true, "game.exe"},
        {"capitals, blanks around", "  SET-EXE RetailExe\\1.2\\game.exe  ", true, "RetailExe\\1.2\\game.exe"},
        {"mixed case", "Set-Exe a.exe\n", true, "a.exe"},
        {"tabs around", "\t set-exe a.exe\t \t", true, "a.exe"},
        {"blanks after the keyword kept", "set-exe   spaced.exe", true, "  spaced.exe"},
        {"tab after the blank kept", "set-exe \ta.exe", true, "\ta.exe"},
        {"inner blanks kept", "set-exe C:\\Program Files\\g a m e.exe ", true, "C:\\Program Files\\g a m e.exe"},
        {"alone", "set-exe", false, ""},
        {"alone with blanks", "set-exe   \r\n", false, ""},
        {"followed by a tab", "set-exe\t", false, ""},
        {"tab instead of the blank", "set-exe\ta.exe", false, ""},
        {"no blank", "set-exea.exe", false, ""},
        {"other text first", "# set-exe a.exe\nxset-exe b.exe", false, ""},
        {"empty", "", false, ""},
        {"only line breaks and other text", "\r\n\n\rrem nothing\r\n\r\n", false, ""},
        {"first line wins", "set-exe first.exe\nset-exe second.exe", true, "first.exe"},
        {"after other lines", "version 1.2\r\n\r\n  set-exe later.exe\r\nset-exe ignored.exe", true, "later.exe"},
        {"CR only", "x\rset-exe cr.exe\rset-exe no.exe", true, "cr.exe"},
        {"LF CR mix", "x\n\r\n\rset-exe mix.exe\n\r", true, "mix.exe"},
        {"line break ends the value", "set-exe a.exe\r\nb.exe", true, "a.exe"},
        {"other white kept inside", "set-exe a\x0B.exe\x0C", true, "a\x0B.exe\x0C"},
        {"zero ends the text", std::string("rem\0set-exe hidden.exe", 22), false, ""},
        {"zero ends the value", std::string("set-exe a.exe\0tail", 18), true, "a.exe"},
        {"8-bit bytes", "set-exe Spiele\\\xE9t\xE9.exe", true, "Spiele\\\xE9t\xE9.exe"},
    };
    for (const ContentCase& c : cases) {
        // The output starts as a marker so a false return can be shown to leave it untouched.
        std::string value = "unchanged";
        EXPECT_EQ(FindSetExeValue(c.content, value), c.found) << c.name;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.name;
    }
}

// A value cut at the limit could name another program, so an over-long one names none, and being the
// first "set-exe " line it still hides the lines after it.
TEST(FindSetExeValue, OverlongValueNamesNoProgram) {
    const std::string longest(kMaxSkuExeValueBytes, 'a');
    const std::string tooLong(kMaxSkuExeValueBytes + 1, 'a');
    std::string value;
    // Exactly kMaxSkuExeValueBytes bytes pass, since the two trailing blanks and the CR LF are
    // trimmed before the length is measured.
    ASSERT_TRUE(FindSetExeValue("set-exe " + longest + "  \r\n", value));
    EXPECT_EQ(value, longest);
    // Emptied so the refusals below can show they write nothing.
    value.clear();
    EXPECT_FALSE(FindSetExeValue("set-exe " + tooLong, value));
    // The over-long first line still decides the result, so the later short.exe line is never
    // taken.
    EXPECT_FALSE(FindSetExeValue("set-exe " + tooLong + "\nset-exe short.exe", value));
    EXPECT_EQ(value, "");
    // Leading blanks of the value count towards its length.
    EXPECT_FALSE(FindSetExeValue("set-exe  " + longest, value));
}

TEST(SkuDefNames, JoinWithUnderscoresAndTheExtension) {
    // Parts are joined by underscores and the extension is appended: IVL3EP1, english and 1.2 give
    // IVL3EP1_english_1.2.SkuDef. The pattern adds _*.SkuDef to a prefix, and the argument quotes
    // the path after -config.
    EXPECT_EQ(SkuDefFileName(L"IVL3EP1", L"english", L"1.2"), L"IVL3EP1_english_1.2.SkuDef");
    EXPECT_EQ(SkuDefPrefix(L"IVL3EP1", L"german"), L"IVL3EP1_german");
    EXPECT_EQ(SkuDefPattern(L"IVL3EP1_german"), L"IVL3EP1_german_*.SkuDef");
    EXPECT_EQ(SkuConfigArgument(L"C:\\Games\\IVL3EP1_english_1.2.SkuDef"),
              L"-config \"C:\\Games\\IVL3EP1_english_1.2.SkuDef\"");
}

// The version is the text between the prefix with its underscore and the .SkuDef extension, both
// matched in any letter case. An empty version or a missing underscore gives false and leaves the
// output untouched.
TEST(SkuVersionFromFileName, TakesTheTextBetweenPrefixAndExtension) {
    struct Case {
        std::wstring name;
        bool found;
        std::wstring version;
    } cases[] = {
        {L"IVL3EP1_english_1.2.SkuDef", true, L"1.2"},
        {L"IVL3EP1_english_1.SkuDef", true, L"1"},
        {L"IVL3EP1_english_1.10beta.SkuDef", true, L"1.10beta"},
        {L"ivl3ep1_ENGLISH_2.0.skudef", true, L"2.0"},  // the listing matches regardless of case
        {L"IVL3EP1_english_.SkuDef", false, L""},       // empty version
        {L"IVL3EP1_english.SkuDef", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring version = L"unchanged";
        EXPECT_EQ(SkuVersionFromFileName(c.name, L"IVL3EP1_english", version), c.found) << c.name;
        EXPECT_EQ(version, c.found ? c.version : L"unchanged") << c.name;
    }
}

// Versions compare by code unit, not by number: at the third unit of 1.10 and 1.9, '1' sorts below
// '9', so 1.10 is the lesser. Z sorts below a, and a proper prefix sorts first.
TEST(SkuVersionLess, IsOrdinalNotNumeric) {
    struct Case {
        std::wstring less, greater;
    } cases[] = {
        {L"1.0", L"1.1"},  {L"1.10", L"1.9"}, {L"10.0", L"2.0"},    {L"1.0", L"1.0.1"},     {L"", L"0"},
        {L"1.2", L"1.2a"}, {L"Z", L"a"},      {L"1.9", L"\u00E91"}, {L"\u00FF", L"\uFFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SkuVersionLess(c.less, c.greater)) << c.less << L" < " << c.greater;
        EXPECT_FALSE(SkuVersionLess(c.greater, c.less)) << c.greater << L" < " << c.less;
    }
    EXPECT_FALSE(SkuVersionLess(L"1.2", L"1.2"));
}

TEST(ChooseHighestSkuVersion, PicksTheGreatestOrTheStart) {
    const std::wstring prefix = L"IVL3EP1_english";
    struct Case {
        const wchar_t* start;
        std::vector<std::wstring> names;
        const wchar_t* expected;
    } cases[] = {
        {L"1.0", {L"IVL3EP1_english_1.0.SkuDef", L"IVL3EP1_english_1.1.SkuDef", L"IVL3EP1_english_1.2.SkuDef"}, L"1.2"},
        {L"1.0", {L"IVL3EP1_english_1.2.SkuDef", L"IVL3EP1_english_1.0.SkuDef"}, L"1.2"},
        {L"1.0", {L"IVL3EP1_english_1.9.SkuDef", L"IVL3EP1_english_1.10.SkuDef"}, L"1.9"},
        {L"1.0", {L"IVL3EP1_english_10.0.SkuDef", L"IVL3EP1_english_2.0.SkuDef"}, L"2.0"},
        {L"1.0", {}, L"1.0"},
        {L"1.0", {L"IVL3EP1_english_0.9.SkuDef"}, L"1.0"},
        {L"0.0", {L"IVL3EP1_english_0.9.SkuDef"}, L"0.9"},
        {L"1.0", {L"IVL3EP1_english_.SkuDef"}, L"1.0"},
        {L"", {L"IVL3EP1_english_.SkuDef"}, L""},
        // Versions that are no plain names are passed over, however they compare.
        {L"1.0", {L"IVL3EP1_english_...SkuDef", L"IVL3EP1_english_NUL.SkuDef", L"IVL3EP1_english_1.1.SkuDef"}, L"1.1"},
    };
    // In the last row NUL would outrank 1.1 by code unit, so only the plain-name check keeps it
    // out.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseHighestSkuVersion(c.start, prefix, c.names), c.expected) << c.start << L" " << c.names.size();
}

// Refused are empty text, leading, trailing or doubled dots, outer blanks, separators, colons,
// wildcards, quotes, angle brackets, the pipe, control characters, DEL, and device names in any
// case, even with an extension. COM10 and CONSOLE only begin with a device name, so they pass.
TEST(IsPlainName, AcceptsNamesAndRefusesPathsAndDevices) {
    const struct {
        const wchar_t* text;
        bool plain;
    } cases[] = {
        {L"1.1", true}, {L"english", true}, {L"1.10b", true}, {L"Espa\u00f1ol", true}, {L"CONSOLE", true},
        {L"COM10", true}, {L"nul-free", true},
        {L"", false}, {L"..", false}, {L"1..2", false}, {L".1", false}, {L"1.", false}, {L" 1.1", false},
        {L"1.1 ", false}, {L"a\\..\\..\\x", false}, {L"a/b", false}, {L"C:x", false}, {L"1.1:stream", false},
        {L"1.*", false}, {L"1?", false}, {L"\"1\"", false}, {L"<1>", false}, {L"a|b", false}, {L"1\t1", false},
        {L"1\n", false}, {L"\x7f", false}, {L"CON", false}, {L"nul", false}, {L"Aux.big", false}, {L"PRN .x", false},
        {L"com1", false}, {L"LPT9.txt", false}, {L"CONIN$", false}, {L"conout$", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainName(c.text), c.plain) << static_cast<int>(std::wstring(c.text).size());
}

}  // namespace
