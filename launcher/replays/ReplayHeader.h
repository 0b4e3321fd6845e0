#pragma once
// The start of a replay file, byte by byte: an 18-byte magic "I&V3 REPLAY HEADER", one byte, the major and
// minor version numbers (signed 32-bit, little-endian), ten bytes, four UTF-16LE texts each ended by a zero
// unit or by its unit limit, and the number of players (signed 8-bit). Platform-free.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kReplayMagic[] = "I&V3 REPLAY HEADER";
constexpr size_t kReplayMagicBytes = 18;
constexpr size_t kReplayFixedBytes = 37;
constexpr size_t kReplayTitleUnits = 260;
constexpr size_t kReplayDescriptionUnits = 1024;
constexpr size_t kReplayMapNameUnits = 260;
constexpr size_t kReplayExtraTextUnits = 260;
// The most a header can take: the fixed bytes, every text at its limit, and the player count.
constexpr size_t kReplayHeaderMaxBytes =
    kReplayFixedBytes +
    2 * (kReplayTitleUnits + kReplayDescriptionUnits + kReplayMapNameUnits + kReplayExtraTextUnits) + 1;

struct ReplayHeaderFields {
    int32_t major = 0;
    int32_t minor = 0;
    std::wstring title;
    std::wstring description;
    std::wstring mapName;
    std::wstring extraText;  // the fourth text, which the launcher does not show
    int8_t playerCount = 0;
};

enum class ReplayHeaderStatus {
    Valid,
    Truncated,            // the bytes end inside the fixed part or before the player count
    NegativePlayerCount,  // a count byte of 0x80 or more
    WrongMagic,           // the first 18 bytes are not the magic, letter case included
};

// Reads never go past size. The fields hold what was read up to the point of failure; the player count is
// set only when its byte was there.
ReplayHeaderStatus ParseReplayHeader(const uint8_t* data, size_t size, ReplayHeaderFields& fields);

// A header that ParseReplayHeader reads back as written, provided each text is shorter than its limit
// and holds no zero unit. Texts are written whole with their terminator, so longer ones shift the fields
// after them, as a file written that way would.
std::vector<uint8_t> WriteReplayHeader(const ReplayHeaderFields& fields);

// "<major>.<minor>" in decimal, with a minus sign for a negative number: 1 and 9 give "1.9".
std::wstring ReplayVersionText(int32_t major, int32_t minor);
