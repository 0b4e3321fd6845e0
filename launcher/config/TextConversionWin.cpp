// 8-bit text meets wide text through the system ANSI code page. The length is asked for first, then the
// whole string is converted, embedded zeros included (the explicit lengths keep them).
#include "launcher/config/TextConversion.h"

#include <windows.h>

#include <climits>

std::wstring ToWide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int sourceLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), sourceLength, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), sourceLength, wide.data(), length);
    wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return wide;
}

std::string ToNarrow(const std::wstring& text) {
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
