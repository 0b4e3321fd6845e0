#pragma once
// Letter case of ASCII text: only A to Z and a to z change, every other byte (and every byte of a multi-byte
// character) stays as it is, whatever the system's locale. Names in lists, archives, registry values and
// patch paths compare this way. Header-only, platform-free.
#include <string>

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLowered(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

inline bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
