// Replay header bytes: the fixed part, the four texts with their limits, the player count, the magic and
// the version text; and a reader that stays inside the bytes it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/replays/ReplayHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

ReplayHeaderFields Skirmish() {
    ReplayHeaderFields fields;
    fields.major = 1;
    fields.minor = 9;
    fields.title = L"Skirmish";
    fields.mapName = L"Ashen Ford";
    fields.playerCount = 4;
    return fields;
}

void AppendUnits(Bytes& out, const std::wstring& text) {
    for (wchar_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
}

ReplayHeaderStatus Parse(const Bytes& bytes, ReplayHeaderFields& fields) {
    // Copied into an allocation of exactly the given size, so that any read past it is caught.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return ParseReplayHeader(copy.get(), bytes.size(), fields);
}

// A typical skirmish header: the magic, any byte, 1 and 9, ten bytes, Skirmish, an empty description, a map
// name, an empty fourth text and 4 players; written out byte by byte, independent of the writer.
Bytes ExampleFile() {
    Bytes out;
    const std::string magic = "I&V3 REPLAY HEADER";
    out.insert(out.end(), magic.begin(), magic.end());
    out.push_back(0x5A);
    const uint8_t numbers[] = {1, 0, 0, 0, 9, 0, 0, 0};
    out.insert(out.end(), std::begin(numbers), std::end(numbers));
    out.insert(out.end(), 10, 0xEE);
    AppendUnits(out, std::wstring(L"Skirmish") + L'\0');
    AppendUnits(out, std::wstring(1, L'\0'));
    AppendUnits(out, std::wstring(L"Ashen Ford") + L'\0');
    AppendUnits(out, std::wstring(1, L'\0'));
    out.push_back(4);
    out.insert(out.end(), {0xDE, 0xAD});  // the rest of a replay is not read
    return out;
}

TEST(ParseReplayHeader, ReadsTheExampleFile) {
    ReplayHeaderFields fields;
    ASSERT_EQ(Parse(ExampleFile(), fields), ReplayHeaderStatus::Valid);
    EXPECT_EQ(fields.major, 1);
    EXPECT_EQ(fields.minor, 9);
    EXPECT_EQ(fields.title, L"Skirmish");
    EXPECT_EQ(fields.description, L"");
    EXPECT_EQ(fields.mapName, L"Ashen Ford");
    EXPECT_EQ(fields.extraText, L"");
    EXPECT_EQ(fields.playerCount, 4);
    EXPECT_EQ(ReplayVersionText(fields.major, fields.minor), L"1.9");
}

TEST(ParseReplayHeader, WriterMatchesTheFormat) {
    Bytes example = ExampleFile();
    example.resize(example.size() - 2);
    Bytes written = WriteReplayHeader(Skirmish());
    written[18] = 0x5A;
    std::fill(written.begin() + 27, written.begin() + 37, 0xEE);
    EXPECT_EQ(written, example);
}

TEST(ParseReplayHeader, ReadsBackWhatIsWritten) {
    ReplayHeaderFields fields;
    fields.major = -3;
    fields.minor = 0x7FFFFFFF;
    fields.title = std::wstring(kReplayTitleUnits - 1, L't');
    fields.description = std::wstring(kReplayDescriptionUnits - 1, L'\u00E9');
    fields.mapName = std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)} + L" map";
    fields.extraText = L"fourth";
    fields.playerCount = 127;
    const Bytes bytes = WriteReplayHeader(fields);
    EXPECT_EQ(bytes.size(), 37u + 2 * (260 + 1024 + 7 + 7) + 1);
    ReplayHeaderFields read;
    ASSERT_EQ(Parse(bytes, read), ReplayHeaderStatus::Valid);
    EXPECT_EQ(read.major, fields.major);
    EXPECT_EQ(read.minor, fields.minor);
    EXPECT_EQ(read.title, fields.title);
    EXPECT_EQ(read.description, fields.description);
    EXPECT_EQ(read.mapName, fields.mapName);
    EXPECT_EQ(read.extraText, fields.extraText);
    EXPECT_EQ(read.playerCount, 127);
}

TEST(ParseReplayHeader, RejectsWrongMagicAndNegativeCounts) {
    struct Case {
        const char* name;
        void (*bend)(Bytes&);
        ReplayHeaderStatus status;
    } cases[] = {
        {"lower-case magic", [](Bytes& b) { std::memcpy(b.data(), "i&v3 replay header", 18); },
         ReplayHeaderStatus::WrongMagic},
        {"one letter off", [](Bytes& b) { b[17] = 'r'; }, ReplayHeaderStatus::WrongMagic},
        {"count 0x80", [](Bytes& b) { b[b.size() - 3] = 0x80; }, ReplayHeaderStatus::NegativePlayerCount},
        {"count 0xFF", [](Bytes& b) { b[b.size() - 3] = 0xFF; }, ReplayHeaderStatus::NegativePlayerCount},
        {"count 0x7F", [](Bytes& b) { b[b.size() - 3] = 0x7F; }, ReplayHeaderStatus::Valid},
        {"count 0", [](Bytes& b) { b[b.size() - 3] = 0; }, ReplayHeaderStatus::Valid},
        {"byte 18 and the ten bytes", [](Bytes& b) { std::fill(b.begin() + 27, b.begin() + 37, 0xFF); },
         ReplayHeaderStatus::Valid},
    };
    for (const Case& c : cases) {
        Bytes bytes = ExampleFile();
        c.bend(bytes);
        ReplayHeaderFields fields;
        EXPECT_EQ(Parse(bytes, fields), c.status) << c.name;
        // The texts are read before the magic is looked at.
        EXPECT_EQ(fields.title, L"Skirmish") << c.name;
    }
}

// A title of exactly 260 units ends at its limit: its terminator is the description, which is then empty,
// and every later field moves up by one.
TEST(ParseReplayHeader, TextEndsAtItsLimitWithoutTerminator) {
    ReplayHeaderFields fields = Skirmish();
    fields.title = std::wstring(kReplayTitleUnits, L'T');
    fields.description = L"Desc";
    fields.mapName = L"Map";
    fields.extraText = std::wstring(1, L'\x0003');  // becomes the player count in the shifted read
    ReplayHeaderFields read;
    ASSERT_EQ(Parse(WriteReplayHeader(fields), read), ReplayHeaderStatus::Valid);
    EXPECT_EQ(read.title, fields.title);
    EXPECT_EQ(read.description, L"");
    EXPECT_EQ(read.mapName, L"Desc");
    EXPECT_EQ(read.extraText, L"Map");
    EXPECT_EQ(read.playerCount, 3);
}

TEST(ParseReplayHeader, EveryLimitHolds) {
    struct Case {
        size_t units[4];
    } cases[] = {
        {{kReplayTitleUnits, kReplayDescriptionUnits, kReplayMapNameUnits, kReplayExtraTextUnits}},
        {{1, kReplayDescriptionUnits, 1, 1}},
        {{1, 1, kReplayMapNameUnits, kReplayExtraTextUnits}},
    };
    for (const Case& c : cases) {
        Bytes bytes = WriteReplayHeader(ReplayHeaderFields{});
        bytes.resize(kReplayFixedBytes);
        const size_t limits[4] = {kReplayTitleUnits, kReplayDescriptionUnits, kReplayMapNameUnits,
                                  kReplayExtraTextUnits};
        for (size_t i = 0; i < 4; ++i) {
            AppendUnits(bytes, std::wstring(c.units[i], L'x'));
            if (c.units[i] < limits[i]) AppendUnits(bytes, std::wstring(1, L'\0'));
        }
        bytes.push_back(9);
        ReplayHeaderFields read;
        ASSERT_EQ(Parse(bytes, read), ReplayHeaderStatus::Valid) << c.units[0];
        EXPECT_EQ(read.title.size(), c.units[0]);
        EXPECT_EQ(read.description.size(), c.units[1]);
        EXPECT_EQ(read.mapName.size(), c.units[2]);
        EXPECT_EQ(read.extraText.size(), c.units[3]);
        EXPECT_EQ(read.playerCount, 9);
    }
    // The most a header can take is all of them at their limits.
    EXPECT_EQ(kReplayHeaderMaxBytes, 37u + 2 * (260 + 1024 + 260 + 260) + 1);
}

// Cut at every length short of the player count, the bytes are no replay; the reader never leaves them
// (the copy in Parse has exactly the cut size, so the sanitizer sees any read past it).
TEST(ParseReplayHeader, TruncatedAtEveryOffsetIsNoReplay) {
    const Bytes full = ExampleFile();
    const size_t countOffset = full.size() - 3;
    for (size_t size = 0; size <= countOffset; ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(size));
        ReplayHeaderFields fields;
        EXPECT_EQ(Parse(cut, fields), ReplayHeaderStatus::Truncated) << size;
        if (size > kReplayFixedBytes + 2 * 8) {
            EXPECT_EQ(fields.title, L"Skirmish") << size;
        }
    }
    const Bytes withCount(full.begin(), full.begin() + static_cast<ptrdiff_t>(countOffset + 1));
    ReplayHeaderFields fields;
    EXPECT_EQ(Parse(withCount, fields), ReplayHeaderStatus::Valid);
}

// The same with texts at their limits, so every text can reach the end mid-way.
TEST(ParseReplayHeader, TruncatedLongHeaderIsNoReplay) {
    Bytes full = WriteReplayHeader(ReplayHeaderFields{});
    full.resize(kReplayFixedBytes);
    AppendUnits(
        full,
        std::wstring(kReplayTitleUnits + kReplayDescriptionUnits + kReplayMapNameUnits + kReplayExtraTextUnits, L'y'));
    full.push_back(2);
    ASSERT_EQ(full.size(), kReplayHeaderMaxBytes);
    for (size_t size = 0; size < full.size(); ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(size));
        ReplayHeaderFields fields;
        ASSERT_EQ(Parse(cut, fields), ReplayHeaderStatus::Truncated) << size;
    }
}

TEST(ReplayVersionText, IsMajorDotMinorInDecimal) {
    struct Case {
        int32_t major, minor;
        const wchar_t* text;
    } cases[] = {
        {1, 9, L"1.9"},
        {1, 10, L"1.10"},
        {0, 0, L"0.0"},
        {-1, 2, L"-1.2"},
        {2147483647, -2147483647 - 1, L"2147483647.-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplayVersionText(c.major, c.minor), c.text);
}

}  // namespace
