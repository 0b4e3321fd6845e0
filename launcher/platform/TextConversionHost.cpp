// The host build has no ANSI code page: 8-bit text is taken as Latin-1, one byte per unit, so every byte
// round-trips and a unit that Latin-1 cannot hold becomes '?' (as a Windows best-fit default would).
#include "launcher/platform/TextConversion.h"

std::wstring ToWide(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::string ToNarrow(const std::wstring& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t unit : text) {
        const auto value = static_cast<unsigned long>(unit);
        narrow.push_back(value <= 0xFF ? static_cast<char>(value) : '?');
    }
    return narrow;
}
