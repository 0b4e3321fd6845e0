#pragma once
// 8-bit text meets wide text through the system ANSI code page, the one the patch library's command text,
// the patch lists and the definition files are written in. The length is asked for first, then the whole
// string is converted, embedded zeros included (the explicit lengths keep them). Header-only, Windows.
#include <windows.h>

#include <climits>
#include <string>

inline std::wstring AnsiToWide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int sourceLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), sourceLength, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), sourceLength, wide.data(), length);
    wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return wide;
}

inline std::string WideToAnsi(const std::wstring& text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int sourceLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), sourceLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    const int written =
        WideCharToMultiByte(CP_ACP, 0, text.data(), sourceLength, narrow.data(), length, nullptr, nullptr);
    narrow.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return narrow;
}
