/*
 * Builds CSF string files and BIG archives in memory from small helpers that append 32-bit numbers
 * little-endian or big-endian, or raw bytes.
 */
#include "tests/support/TestFiles.h"

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutBig(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutBytes(std::vector<uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> MakeCsf(const std::vector<std::pair<std::string, std::wstring>>& labels) {
    std::vector<uint8_t> out;
    PutBytes(out, " FSC");
    PutLittle(out, 3);  // format version, not read by the launcher
    PutLittle(out, static_cast<uint32_t>(labels.size()));
    PutLittle(out, static_cast<uint32_t>(labels.size()));  // text count
    PutLittle(out, 0);
    PutLittle(out, 0);  // language code
    for (const auto& [label, text] : labels) {
        PutBytes(out, " LBL");
        // Each label gets one text record, followed by the label's length and its single-byte
        // text.
        PutLittle(out, 1);
        PutLittle(out, static_cast<uint32_t>(label.size()));
        PutBytes(out, label);
        PutBytes(out, " RTS");
        PutLittle(out, static_cast<uint32_t>(text.size()));
        for (wchar_t unit : text) {
            // Each UTF-16 unit is stored bitwise inverted, low byte first: L'A' (0x0041) becomes
            // 0xFFBE, written as BE FF.
            uint16_t stored = static_cast<uint16_t>(~static_cast<uint16_t>(unit));
            out.push_back(static_cast<uint8_t>(stored));
            out.push_back(static_cast<uint8_t>(stored >> 8));
        }
    }
    return out;
}

std::vector<uint8_t> MakeBig(const std::vector<std::pair<std::string, std::string>>& members) {
    // The header is 16 bytes plus, per member, an offset, a size and the zero-ended name; e.g.
    // members "a" and "bc" give 16 + 10 + 11 = 37, so the data of "a" starts at 37.
    uint32_t headerSize = 16;
    for (const auto& member : members) headerSize += 8 + static_cast<uint32_t>(member.first.size()) + 1;
    uint32_t offset = headerSize;
    std::vector<uint8_t> out;
    PutBytes(out, "BIGF");
    PutLittle(out, 0);  // archive size, not read by the launcher
    PutBig(out, static_cast<uint32_t>(members.size()));
    PutBig(out, headerSize);
    for (const auto& [name, data] : members) {
        PutBig(out, offset);
        PutBig(out, static_cast<uint32_t>(data.size()));
        PutBytes(out, name);
        out.push_back(0);
        // Data follows the header in member order, each member right after the one before.
        offset += static_cast<uint32_t>(data.size());
    }
    for (const auto& member : members) PutBytes(out, member.second);
    return out;
}
