// The file and volume helpers of the FileSystem, on the Windows file and volume services.
#include <windows.h>

#include "launcher/files/FileSystem.h"

namespace {

// A volume enumeration, ended when it goes out of scope.
class VolumeSearch {
public:
    explicit VolumeSearch(wchar_t* name, DWORD chars) : handle_(FindFirstVolumeW(name, chars)) {}
    VolumeSearch(const VolumeSearch&) = delete;
    VolumeSearch& operator=(const VolumeSearch&) = delete;
    ~VolumeSearch() {
        if (IsOpen()) FindVolumeClose(handle_);
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Next(wchar_t* name, DWORD chars) { return FindNextVolumeW(handle_, name, chars) != 0; }

private:
    HANDLE handle_;
};

// Case-blind equality by the system's upper-case mapping, one character against one: unlike the
// locale-aware comparisons it ignores no punctuation.
bool SameTextIgnoringCase(std::wstring a, std::wstring b) {
    if (a.size() != b.size()) return false;
    if (!a.empty()) {
        CharUpperBuffW(a.data(), static_cast<DWORD>(a.size()));
        CharUpperBuffW(b.data(), static_cast<DWORD>(b.size()));
    }
    return a == b;
}

// A volume whose label cannot be read is skipped, rather than taken as one with an empty label.
bool ReadVolumeLabel(const wchar_t* volume, std::wstring& label) {
    wchar_t buffer[MAX_PATH] = {};
    if (!GetVolumeInformationW(volume, buffer, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0)) return false;
    buffer[MAX_PATH - 1] = 0;
    label = buffer;
    return true;
}

// The drive letter of the volume's first mount path, or 0 when it has none.
wchar_t FirstMountLetter(const wchar_t* volume) {
    wchar_t paths[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetVolumePathNamesForVolumeNameW(volume, paths, MAX_PATH, &needed)) return 0;
    return paths[0];
}

}  // namespace

bool FileSystem::PathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystem::CreateFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

wchar_t FileSystem::FindVolumeByLabel(const std::wstring& label) {
    wchar_t volume[MAX_PATH] = {};
    VolumeSearch search(volume, MAX_PATH);
    if (!search.IsOpen()) return 0;
    do {
        std::wstring volumeLabel;
        if (ReadVolumeLabel(volume, volumeLabel) && SameTextIgnoringCase(volumeLabel, label))
            return FirstMountLetter(volume);
    } while (search.Next(volume, MAX_PATH));
    return 0;
}
