// The checked formatter: supplied arguments fill matching conversions, everything else shows as written.
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>

#include "launcher/text/MessageFormat.h"

namespace {

// Each wide character is cut to a char; this is only used for failure messages, and all formats
// passed to it are ASCII.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// "%%" gives one percent sign, and "%02u" pads 7 to "07", as printf does.
TEST(FormatText, FillsTheConversionsOfTheLaunchersMessages) {
    EXPECT_EQ(FormatText(L"Ironvale 3 is not installed.\n100%% sure.", {}),
              L"Ironvale 3 is not installed.\n100% sure.");
    EXPECT_EQ(FormatText(L"Version %s is missing", {L"1.02"}), L"Version 1.02 is missing");
    EXPECT_EQ(FormatText(L"%s KB of %s KB", {std::wstring(L"12.3"), L"456.0"}), L"12.3 KB of 456.0 KB");
    EXPECT_EQ(FormatText(L"%u:%02u remaining", {3u, 7u}), L"3:07 remaining");
    EXPECT_EQ(FormatText(L"File %d of %d", {2, 5}), L"File 2 of 5");
}

// All six spellings, including %hs and %S, take a wide text here.
TEST(FormatText, EveryTextConversionTakesAWideText) {
    for (const wchar_t* format : {L"[%s]", L"[%ls]", L"[%hs]", L"[%S]", L"[%lS]", L"[%hS]"})
        EXPECT_EQ(FormatText(format, {L"t\u00E9xt"}), L"[t\u00E9xt]") << Narrow(format);
}

struct Case {
    const wchar_t* format;
    std::wstring expected;
};

// With no arguments, every conversion stays as written, and "%d%%" still turns its escaped percent
// into one sign.
TEST(FormatText, MissingExtraAndMismatchedArguments) {
    const Case noArgument[] = {
        {L"%s and %s", L"%s and %s"},
        {L"%d%%", L"%d%"},
        {L"%-5.2ls!", L"%-5.2ls!"},  // shown exactly as written, flags and all
        {L"%I64u", L"%I64u"},
    };
    for (const Case& c : noArgument) EXPECT_EQ(FormatText(c.format, {}), c.expected) << Narrow(c.format);

    // Arguments are used in order; a conversion left without one stays as written, and arguments
    // left over are ignored.
    EXPECT_EQ(FormatText(L"%s and %s", {L"one"}), L"one and %s");
    EXPECT_EQ(FormatText(L"%d", {1, 2, L"three"}), L"1");
    EXPECT_EQ(FormatText(L"no conversions", {L"unused", 7}), L"no conversions");
    // A conversion that does not fit its argument shows as written; the argument is passed over.
    EXPECT_EQ(FormatText(L"%d", {L"text"}), L"%d");
    EXPECT_EQ(FormatText(L"%s", {42}), L"%s");
    EXPECT_EQ(FormatText(L"%c", {L"x"}), L"%c");
    // "text" does not fit %d and is used up there, so 5 meets %s and does not fit either; both
    // conversions stay as written.
    EXPECT_EQ(FormatText(L"%d then %s", {L"text", 5}), L"%d then %s");
    EXPECT_EQ(FormatText(L"%s then %s", {3, L"second"}), L"%s then second");
}

// Every case gets the same two arguments, 7 and "t", so any conversion that was accepted would
// show a 7 or a "t"; an output equal to the input means each one was refused.
TEST(FormatText, TextsThatAreNotConversions) {
    const Case cases[] = {
        {L"100%", L"100%"},        // a lone % at the end
        {L"50% off", L"50% off"},  // '% o' is no conversion
        {L"%*d", L"%*d"},          // '*' widths are not supported
        {L"%q", L"%q"},
        {L"%5", L"%5"},
        {L"%l", L"%l"},
        {L"%n", L"%n"},  // never writes anywhere
        {L"%p", L"%p"},
        {L"%f", L"%f"},
        {L"%99999d", L"%99999d"},  // no huge widths
        {L"%.99999s", L"%.99999s"},
        {L"%%%", L"%%"},  // an escaped percent, then a lone one
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatText(c.format, {7, L"t"}), c.expected) << Narrow(c.format);
    // A null format gives an empty result rather than failing.
    EXPECT_EQ(FormatText(nullptr, {1}), L"");
}

// Precision cuts the text, and width pads it on the left, or on the right with '-'; a width
// shorter than the text cuts nothing.
TEST(FormatText, WidthAndPrecisionOfTexts) {
    const Case cases[] = {
        {L"[%5s]", L"[  abc]"}, {L"[%-5s]", L"[abc  ]"}, {L"[%.2s]", L"[ab]"},    {L"[%5.1s]", L"[    a]"},
        {L"[%.0s]", L"[]"},     {L"[%2s]", L"[abc]"},    {L"[%05s]", L"[  abc]"},  // texts are padded with blanks
    };
    for (const Case& c : cases) EXPECT_EQ(FormatText(c.format, {L"abc"}), c.expected) << Narrow(c.format);
}

// Numbers come out as the C library's printf writes them.
TEST(FormatText, NumbersMatchPrintf) {
    const wchar_t* const formats[] = {L"%d",   L"%i",     L"%5d",     L"%-5d|", L"%05d",    L"%+d", L"% d", L"%+05d",
                                      L"%.3d", L"%8.3d",  L"%-8.3d|", L"%.0d",  L"%x",      L"%X",  L"%#x", L"%#X",
                                      L"%08x", L"%#010x", L"%u",      L"%10u",  L"%-+ 7d|", L"%c"};
    const int values[] = {0, 1, -1, 42, -42, 65, 255, 70000, INT_MAX, INT_MIN};
    for (const wchar_t* format : formats) {
        for (int value : values) {
            // For %c only 1 to 0x7F are compared: a 0 would end the expected text at once.
            if (std::wstring(format) == L"%c" && (value <= 0 || value > 0x7F)) continue;
            wchar_t expected[128];
            // The C library's own output for the same format and value is the expected text.
            std::swprintf(expected, 128, format, value);
            EXPECT_EQ(FormatText(format, {value}), expected) << Narrow(format) << " " << value;
        }
    }
    // Unsigned arguments are checked apart, since 4000000000 and UINT_MAX do not fit an int.
    const unsigned unsignedValues[] = {0u, 7u, 4000000000u, UINT_MAX};
    for (const wchar_t* format : {L"%u", L"%x", L"%08X", L"%12u", L"%#x"}) {
        for (unsigned value : unsignedValues) {
            wchar_t expected[128];
            std::swprintf(expected, 128, format, value);
            EXPECT_EQ(FormatText(format, {value}), expected) << Narrow(format) << " " << value;
        }
    }
}

TEST(FormatText, WideNumbersKeepTheirValue) {
    EXPECT_EQ(FormatText(L"%I64d", {-1099511627776LL}), L"-1099511627776");
    EXPECT_EQ(FormatText(L"%lld", {LLONG_MIN}), L"-9223372036854775808");
    EXPECT_EQ(FormatText(L"%llu", {ULLONG_MAX}), L"18446744073709551615");
    EXPECT_EQ(FormatText(L"%llx", {-1LL}), L"ffffffffffffffff");
    // -1 taken as 32-bit unsigned is 2^32 - 1 = 4294967295, and with 'h' it is cut to 16 bits,
    // 65535.
    EXPECT_EQ(FormatText(L"%u", {-1}), L"4294967295");  // a negative number in a 32-bit unsigned conversion
    EXPECT_EQ(FormatText(L"%hu", {-1}), L"65535");
    // The unsigned value keeps its value rather than wrapping to -294967296.
    EXPECT_EQ(FormatText(L"%d", {4000000000u}), L"4000000000");  // unsigned arguments keep their value
}

// The third argument is the buffer size in characters, terminator included: 4 keeps "abc", 6 keeps
// the five characters "long ", 1 keeps nothing, and 0 sets no limit.
TEST(FormatText, ResultIsCutToTheBuffer) {
    EXPECT_EQ(FormatText(L"abcdef", {}, 4), L"abc");
    EXPECT_EQ(FormatText(L"%s!", {L"long text"}, 6), L"long ");
    EXPECT_EQ(FormatText(L"abc", {}, 1), L"");
    EXPECT_EQ(FormatText(L"abc", {}, 0), L"abc");
    EXPECT_EQ(FormatText(L"abc", {}, 4), L"abc");
}

}  // namespace
