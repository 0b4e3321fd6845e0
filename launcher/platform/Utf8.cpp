// Conversions between UTF-16 units and UTF-8 bytes, for host file names and the readable string sources.
#include "launcher/platform/Utf8.h"

namespace {

// Stands in for an unpaired surrogate when encoding and for each undecodable byte when decoding.
constexpr unsigned long kReplacement = 0xFFFD;

// UTF-16 lead units; a valid pair is a high unit followed by a low one.
bool IsHighSurrogate(unsigned long unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned long unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// Picks 1 to 4 bytes by range; for example, U+00E9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, unsigned long point) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// For example, U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 =
// 0xDE00.
void AppendUtf16(std::wstring& out, unsigned long point) {
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(point));
    }
}

// The caller must keep pos below text.size(), as the lead byte is read unchecked.
bool DecodeUtf8(const std::string& text, size_t& pos, unsigned long& point) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    unsigned long minimum = 0;
    if (lead < 0x80)
        extra = 0, point = lead;
    else if ((lead & 0xE0) == 0xC0)
        extra = 1, point = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, point = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, point = lead & 0x07, minimum = 0x10000;
    else
        return false;
    // Counts the bytes left from the lead; a 3-byte lead with only 2 bytes left is cut.
    if (text.size() - pos <= static_cast<size_t>(extra)) return false;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return false;
        point = (point << 6) | (next & 0x3F);
    }
    // An overlong form such as C0 80 decodes to 0, below its minimum 0x80, and is refused.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    pos += static_cast<size_t>(extra) + 1;
    return true;
}

std::string Utf16ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Masked to 16 bits so a 32-bit wchar_t on the host is read as one UTF-16 unit.
        const auto unit = static_cast<unsigned long>(text[i]) & 0xFFFF;
        if (IsHighSurrogate(unit) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<unsigned long>(text[i + 1]) & 0xFFFF)) {
            const auto low = static_cast<unsigned long>(text[i + 1]) & 0xFFFF;
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::wstring Utf8ToUtf16(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned long point = 0;
        // Skipping just the lead byte lets decoding resume at the next byte.
        if (!DecodeUtf8(text, pos, point)) {
            point = kReplacement;  // an overlong, surrogate, too large or cut sequence: one byte is used up
            ++pos;
        }
        AppendUtf16(out, point);
    }
    return out;
}
