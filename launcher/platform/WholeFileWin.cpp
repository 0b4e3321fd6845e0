/*
 * Reads and writes whole files through Win32 handles that ScopedHandle closes on every return.
 * ReadWholeFile sizes the string from the file size, fills it in pieces and leaves it empty on any
 * failure.
 */
#include "launcher/platform/WholeFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/ScopedWin.h"

bool ReadWholeFile(const std::wstring& path, std::string& bytes, size_t maxBytes) {
    bytes.clear();
    // Others may hold the file open, even for writing, as a C runtime reader allows.
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // A file above maxBytes is refused before any memory is taken.
    if (!file || !GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) > maxBytes) return false;
    try {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Read in pieces a 32-bit count can name.
    for (size_t done = 0; done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        // Zero bytes before the string is full means the file shrank after sizing; stopping avoids
        // an endless loop.
        if (!ReadFile(file.get(), bytes.data() + done, piece, &got, nullptr) || got == 0) {
            bytes.clear();
            return false;
        }
        done += got;
    }
    return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // An empty string writes nothing, yet CREATE_ALWAYS has still left an empty file.
    return bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                             written == bytes.size());
}
