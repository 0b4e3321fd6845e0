#pragma once
// Conversions between 8-bit text in the system ANSI code page and wide text. Embedded zeros are converted
// like any other character. On the host build the code page is Latin-1, one byte per unit.
#include <string>

std::wstring ToWide(const std::string& text);
std::string ToNarrow(const std::wstring& text);
