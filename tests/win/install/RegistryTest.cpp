// The registry helpers against real keys of the test prefix.
#include <gtest/gtest.h>

#include <string>

#include "launcher/install/GameConfig.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"
#include "tests/support/TestRegistry.h"

namespace {

// The registry tests assume that the installation keys are absent at each start.
class RegistryTest : public CleanRegistryTest {};

// A text value of the given length: the fixed buffers hold it only with its terminator.
struct BufferCase {
    // The buffer size in characters, counting the terminator.
    size_t bufferChars;
    // The stored value's length in characters, without a terminator.
    size_t length;
    // Whether ReadRegText is expected to succeed and fill the output.
    bool read;
};

class ReadRegTextBufferTest : public CleanRegistryTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(ReadRegTextBufferTest, ValueFitsOnlyWithItsTerminator) {
    const BufferCase& c = GetParam();
    std::wstring value(c.length, L'a');
    // A different last character makes a read that drops the final character fail the comparison.
    value.back() = L'z';
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", value));
    // The sentinel shows that a failed read leaves the output untouched.
    std::wstring text = L"unchanged";
    EXPECT_EQ(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", text, c.bufferChars), c.read);
    EXPECT_EQ(text, c.read ? value : L"unchanged");
}

// A value of n characters needs n+1 slots. 259 and 255 are the longest that fit, 260 and 256 the
// first that do not, and 1 is the shortest.
INSTANTIATE_TEST_SUITE_P(
    Edges, ReadRegTextBufferTest,
    ::testing::Values(BufferCase{kPathTextChars, 259, true}, BufferCase{kPathTextChars, 260, false},
                      BufferCase{kPathTextChars, 1000, false}, BufferCase{kProductTextChars, 255, true},
                      BufferCase{kProductTextChars, 256, false}, BufferCase{kPathTextChars, 1, true}));

// With no buffer size given, the path buffer applies, so a 259-character value is still read
// whole.
TEST_F(RegistryTest, PathBufferIsTheDefault) {
    std::wstring value(259, L'p');
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", value));
    std::wstring text;
    ASSERT_TRUE(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", text));
    EXPECT_EQ(text, value);
}

// An empty value is found and clears the output, unlike a missing one.
TEST_F(RegistryTest, EmptyTextIsFound) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Readme", L""));
    std::wstring text = L"unchanged";
    EXPECT_TRUE(ReadRegText(HKEY_CURRENT_USER, kMainKey, L"Readme", text));
    EXPECT_EQ(text, L"");
}

// Stores the first `chars` characters of text as a string value without a terminator. The system adds
// one when the character after the counted ones is a zero, so the text given must go on beyond them.
void SetUnterminated(const wchar_t* name, const std::wstring& text, size_t chars) {
    // These checks guard the precondition above. Without them, the byte count could reach a zero
    // that the system would take as the terminator.
    ASSERT_GT(text.size(), chars);
    ASSERT_NE(text[chars], L'\0');
    // Each wchar_t is two bytes on Windows, so `chars` characters are chars*2 bytes.
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, name, REG_SZ, text.data(), static_cast<DWORD>(chars * 2)));
}

// A value stored without its terminator is read only when the buffer still has room to end it.
TEST_F(RegistryTest, UnterminatedValueFillingTheBufferIsNotFound) {
    // Full is 260 characters with no terminator, filling a 260-character buffer with no slot left
    // to end it. Short is 10 characters, and the buffer has room to add the zero.
    SetUnterminated(L"Full", std::wstring(kPathTextChars + 1, L'f'), kPathTextChars);
    SetUnterminated(L"Short", std::wstring(11, L's'), 10);
    std::wstring text;
    EXPECT_FALSE(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Full", text));
    ASSERT_TRUE(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Short", text));
    EXPECT_EQ(text, std::wstring(10, L's'));
}

TEST_F(RegistryTest, TextEndsAtItsFirstZero) {
    // sizeof counts all 8 wide characters, the embedded zero and the final one, so the value is
    // stored with text after its first zero.
    const wchar_t stored[] = L"abc\0def";
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"Embedded", REG_SZ, stored, sizeof(stored)));
    std::wstring text;
    ASSERT_TRUE(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Embedded", text));
    EXPECT_EQ(text, L"abc");
}

// The first read fails on a missing key, the second on a missing value in an existing key. Neither
// touches the output.
TEST_F(RegistryTest, MissingKeyOrValueIsNotFound) {
    std::wstring text = L"unchanged";
    EXPECT_FALSE(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", text));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Other", L"x"));
    EXPECT_FALSE(ReadRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", text));
    EXPECT_EQ(text, L"unchanged");
}

// The values are written wide and read through the narrow name kMainKey8. With plain letters, each
// wide character is one narrow one, so the 255/256 limit matches the product buffer.
TEST_F(RegistryTest, ReadRegText8HoldsTwoHundredFiftyFiveCharacters) {
    std::string text;
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", std::wstring(255, L'g')));
    ASSERT_TRUE(ReadRegText8(HKEY_LOCAL_MACHINE, kMainKey8, "Language", text));
    EXPECT_EQ(text, std::string(255, 'g'));

    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", std::wstring(256, L'g')));
    text = "unchanged";
    EXPECT_FALSE(ReadRegText8(HKEY_LOCAL_MACHINE, kMainKey8, "Language", text));
    EXPECT_EQ(text, "unchanged");
}

// There is no fallback to the other root: the machine read fails even though the user holds the
// value.
TEST_F(RegistryTest, ReadRegText8ReadsTheGivenRootOnly) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"english"));
    std::string text;
    ASSERT_TRUE(ReadRegText8(HKEY_CURRENT_USER, kMainKey8, "Language", text));
    EXPECT_EQ(text, "english");
    EXPECT_FALSE(ReadRegText8(HKEY_LOCAL_MACHINE, kMainKey8, "Language", text));
}

// The user value is used only while the machine has none. Once the machine holds one, it replaces
// the user's.
TEST_F(RegistryTest, ProductTextPrefersTheMachine) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"user"));
    std::string text;
    ASSERT_TRUE(ReadProductRegText("", "Language", text));
    EXPECT_EQ(text, "user");

    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"machine"));
    ASSERT_TRUE(ReadProductRegText("", "Language", text));
    EXPECT_EQ(text, "machine");
}

// The sub path is appended to the main key as text. "\Sub" reaches the subkey, "Sub" names a
// sibling key that does not exist, and "" reads the main key, which has no Value.
TEST_F(RegistryTest, ProductTextSubPathIsAppendedAsGiven) {
    std::wstring sub = std::wstring(kMainKey) + L"\\Sub";
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, sub.c_str(), L"Value", L"below"));
    std::string text;
    ASSERT_TRUE(ReadProductRegText("\\Sub", "Value", text));
    EXPECT_EQ(text, "below");
    EXPECT_FALSE(ReadProductRegText("Sub", "Value", text));  // no separator is added
    EXPECT_FALSE(ReadProductRegText("", "Value", text));
}

// 5000 characters exceed every fixed buffer. The repeating a–z pattern makes a cut or shifted read
// show as a mismatch.
TEST_F(RegistryTest, AnyLengthReadsLongTextsWhole) {
    std::wstring value;
    for (int i = 0; i < 5000; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Readme", value));
    RegKey key;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));
    auto wide = ReadRegTextAnyLength(key.get(), L"Readme");
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(*wide, value);
    auto narrow = ReadRegTextAnyLength8(key.get(), "Readme");
    ASSERT_TRUE(narrow.has_value());
    // The letters are plain ASCII, so widening each narrow character gives back the wide value.
    EXPECT_EQ(*narrow, std::string(value.begin(), value.end()));
}

TEST_F(RegistryTest, AnyLengthHandlesEmptyMissingAndUnterminatedValues) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Empty", L""));
    // Raw holds "abc" as 6 bytes without a terminator, which the any-length reads add.
    SetUnterminated(L"Raw", L"abcd", 3);
    RegKey key;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));

    EXPECT_EQ(ReadRegTextAnyLength(key.get(), L"Empty"), std::wstring());
    EXPECT_EQ(ReadRegTextAnyLength8(key.get(), "Empty"), std::string());
    EXPECT_EQ(ReadRegTextAnyLength(key.get(), L"Raw"), L"abc");
    EXPECT_EQ(ReadRegTextAnyLength8(key.get(), "Raw"), "abc");
    // A missing value gives no result, which is told apart from the empty string above.
    EXPECT_FALSE(ReadRegTextAnyLength(key.get(), L"Missing").has_value());
    EXPECT_FALSE(ReadRegTextAnyLength8(key.get(), "Missing").has_value());
}

// What the elevated helper accepts as the installation's text: a string value and nothing else, each case
// against what the launcher's lenient reading of the same value gives. An empty string still holds its
// terminator, so it is read, as nothing: its caller takes that as no installation.
TEST_F(RegistryTest, PlainTextRuleTakesOnlyStringValues) {
    // Each value is stored under its own name and type, so that one open key can be asked about
    // all of them.
    const std::wstring path = L"C:\\Games\\Emberfall\\";
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Text", path));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Empty", L""));
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"Expand", REG_EXPAND_SZ, path.c_str(),
                            static_cast<DWORD>((path.size() + 1) * 2)));
    const wchar_t letters[] = L"C:\\";
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"Binary", REG_BINARY, letters, sizeof(letters)));
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Number", 0x3a0043));
    // kPlainTextMaxBytes/2 characters take exactly kPlainTextMaxBytes bytes before the terminator.
    // With its two bytes, the value is over the limit.
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Huge", std::wstring(kPlainTextMaxBytes / 2, L'x')));
    RegKey key;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));

    struct Case {
        const wchar_t* name;
        bool lenient;
        const wchar_t* plain;  // what the plain-text rule reads; nullptr for nothing
    };
    // The lenient reading gives a result for every stored value whatever its type. Only the
    // missing one gives nothing.
    for (const Case& c : {Case{L"Text", true, path.c_str()}, Case{L"Empty", true, L""}, Case{L"Expand", true, nullptr},
                          Case{L"Binary", true, nullptr}, Case{L"Number", true, nullptr}, Case{L"Huge", true, nullptr},
                          Case{L"Missing", false, nullptr}}) {
        EXPECT_EQ(ReadRegTextAnyLength(key.get(), c.name).has_value(), c.lenient) << c.name;
        const auto plain = ReadRegTextAnyLength(key.get(), c.name, RegTextRule::PlainTextOnly);
        ASSERT_EQ(plain.has_value(), c.plain != nullptr) << c.name;
        // The text is compared only when the plain rule gave one, so that nullptr is never
        // compared.
        if (plain) EXPECT_EQ(*plain, c.plain) << c.name;
    }
}

TEST_F(RegistryTest, NumberIsReadWhateverItsStoredType) {
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Version", 0x00010002));
    // The bytes are read little-endian: 78 56 34 12 gives 0x12345678.
    const uint8_t binary[] = {0x78, 0x56, 0x34, 0x12};
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"Binary", REG_BINARY, binary, sizeof(binary)));
    const uint8_t shorter[] = {0x34, 0x12};
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"Short", REG_BINARY, shorter, sizeof(shorter)));
    const uint8_t tooLong[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"TooLong", REG_BINARY, tooLong, sizeof(tooLong)));
    RegKey key;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));

    uint32_t number = 7;
    ASSERT_TRUE(ReadRegNumber(key.get(), L"Version", number));
    EXPECT_EQ(number, 0x00010002u);
    ASSERT_TRUE(ReadRegNumber(key.get(), L"Binary", number));
    EXPECT_EQ(number, 0x12345678u);
    // The sentinel fills all four bytes, so leftover upper bytes would show in the shorter read.
    number = 0xAAAAAAAA;
    ASSERT_TRUE(ReadRegNumber(key.get(), L"Short", number));
    EXPECT_EQ(number, 0x1234u) << "a shorter value leaves no old bytes behind";
    number = 7;
    // Eight bytes do not fit a 32-bit number. The read fails, and, like a missing value, leaves
    // the number at 7.
    EXPECT_FALSE(ReadRegNumber(key.get(), L"TooLong", number));
    EXPECT_FALSE(ReadRegNumber(key.get(), L"Missing", number));
    EXPECT_EQ(number, 7u);
}

TEST_F(RegistryTest, WriteNeedsAnExistingKey) {
    // WriteRegText does not create the key: the write fails, and no key appears.
    EXPECT_FALSE(WriteRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMainKey));

    // Storing another value creates the key, after which the same write succeeds.
    ASSERT_TRUE(SetRegNumber(HKEY_CURRENT_USER, kMainKey, L"Other", 1));
    EXPECT_TRUE(WriteRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"german");
}

TEST_F(RegistryTest, WriteCreateMakesTheKey) {
    EXPECT_TRUE(WriteRegTextCreate(HKEY_CURRENT_USER, kMainKey, L"Language", L"french"));
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"french");
    // Writing again overwrites the value in a key that now exists.
    EXPECT_TRUE(WriteRegTextCreate(HKEY_CURRENT_USER, kMainKey, L"Language", L"polish"));
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"polish");
}

TEST_F(RegistryTest, WrittenTextIsAStringWithItsTerminator) {
    ASSERT_TRUE(WriteRegTextCreate(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    RegKey key;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_CURRENT_USER, kMainKey, key));
    DWORD type = 0;
    wchar_t buffer[16] = {};
    DWORD bytes = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExW(key.get(), L"Language", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // "german" is 6 characters plus the terminator, so 7 wide characters, or 14 bytes.
    EXPECT_EQ(bytes, 7u * 2);
    EXPECT_EQ(buffer[6], L'\0');
}

TEST_F(RegistryTest, OpenForReadFailsForAMissingKey) {
    RegKey key;
    EXPECT_FALSE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));
    // A failed open leaves the RegKey empty, as its bool conversion shows.
    EXPECT_FALSE(key);
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Version", 1));
    EXPECT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));
    EXPECT_TRUE(key);
}

TEST_F(RegistryTest, MovedKeyHasOneOwner) {
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"Version", 3));
    RegKey first;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, first));
    RegKey second(std::move(first));
    // The moved-from key is empty, so only `second` releases the handle.
    EXPECT_FALSE(first);
    uint32_t number = 0;
    EXPECT_TRUE(ReadRegNumber(second.get(), L"Version", number));
    EXPECT_EQ(number, 3u);
}

}  // namespace
