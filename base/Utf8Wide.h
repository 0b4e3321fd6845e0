#pragma once
// Paths that patches, journals and manifests carry as UTF-8, made wide for the file calls. Strict: text
// that is not valid UTF-8 gives an empty path, which every caller refuses, never a path with stand-in
// characters that might name another file. Windows.
#include <windows.h>

#include <string>

inline std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}
