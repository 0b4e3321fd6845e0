#include "launcher/replays/ReplayHeader.h"

#include <cstring>

namespace {

constexpr size_t kMajorOffset = 19;
constexpr size_t kMinorOffset = 23;

int32_t ReadInt32(const uint8_t* bytes) {
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

void WriteInt32(std::vector<uint8_t>& out, int32_t number) {
    const auto value = static_cast<uint32_t>(number);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One text from pos: units up to a zero unit (consumed) or up to the limit. A text that reaches the end of
// the bytes ends there; a lone last byte is no unit, and is taken with the text so that nothing is left.
std::wstring ReadText(const uint8_t* data, size_t size, size_t& pos, size_t limit) {
    std::wstring text;
    for (size_t consumed = 0; consumed < limit; ++consumed) {
        if (size - pos < 2) {
            pos = size;
            break;
        }
        const auto unit = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        if (unit == 0) break;
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

void WriteText(std::vector<uint8_t>& out, const std::wstring& text) {
    for (wchar_t unit : text) {
        const auto value = static_cast<uint16_t>(unit);
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

}  // namespace

ReplayHeaderStatus ParseReplayHeader(const uint8_t* data, size_t size, ReplayHeaderFields& fields) {
    if (size < kReplayFixedBytes) return ReplayHeaderStatus::Truncated;
    fields.major = ReadInt32(data + kMajorOffset);
    fields.minor = ReadInt32(data + kMinorOffset);
    size_t pos = kReplayFixedBytes;
    fields.title = ReadText(data, size, pos, kReplayTitleUnits);
    fields.description = ReadText(data, size, pos, kReplayDescriptionUnits);
    fields.mapName = ReadText(data, size, pos, kReplayMapNameUnits);
    fields.extraText = ReadText(data, size, pos, kReplayExtraTextUnits);
    if (pos >= size) return ReplayHeaderStatus::Truncated;
    fields.playerCount = static_cast<int8_t>(data[pos]);
    if (fields.playerCount < 0) return ReplayHeaderStatus::NegativePlayerCount;
    // The magic is checked last: a file with another one has been read all the same.
    if (std::memcmp(data, kReplayMagic, kReplayMagicBytes) != 0) return ReplayHeaderStatus::WrongMagic;
    return ReplayHeaderStatus::Valid;
}

std::vector<uint8_t> WriteReplayHeader(const ReplayHeaderFields& fields) {
    std::vector<uint8_t> out(kReplayMagic, kReplayMagic + kReplayMagicBytes);
    out.push_back(0);
    WriteInt32(out, fields.major);
    WriteInt32(out, fields.minor);
    out.insert(out.end(), kReplayFixedBytes - out.size(), 0);
    WriteText(out, fields.title);
    WriteText(out, fields.description);
    WriteText(out, fields.mapName);
    WriteText(out, fields.extraText);
    out.push_back(static_cast<uint8_t>(fields.playerCount));
    return out;
}

std::wstring ReplayVersionText(int32_t major, int32_t minor) {
    return std::to_wstring(major) + L"." + std::to_wstring(minor);
}
