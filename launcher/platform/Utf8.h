#pragma once
// UTF-8 and UTF-16 conversions. Wide strings hold UTF-16 units, whatever the width of wchar_t.
#include <cstddef>
#include <string>

void AppendUtf8(std::string& out, unsigned long point);
void AppendUtf16(std::wstring& out, unsigned long point);  // a surrogate pair above U+FFFF
// One code point at text[pos], advancing pos; false (pos unchanged) for an overlong, surrogate, too large
// or cut sequence.
bool DecodeUtf8(const std::string& text, size_t& pos, unsigned long& point);
// Unpaired surrogates and invalid bytes become U+FFFD.
std::string Utf16ToUtf8(const std::wstring& text);
std::wstring Utf8ToUtf16(const std::string& text);
