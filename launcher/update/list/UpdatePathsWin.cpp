// Where a path of a patch list lands, as the file system resolves it: the list's bytes become wide text
// first, so the check sees the same parts as the file calls that follow it.
#include <windows.h>

#include "launcher/platform/TextConversion.h"
#include "launcher/update/list/UpdatePaths.h"

namespace {

// The full path as the system resolves it, or empty.
std::wstring ResolvedPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    return full;
}

// A link below the installation could lead a write anywhere. Parts that do not exist yet end the walk:
// they are made by the caller as plain folders.
bool PassesThroughLink(const std::wstring& folder, const std::wstring& fullPath) {
    for (size_t slash = fullPath.find(L'\\', folder.size() + 1);; slash = fullPath.find(L'\\', slash + 1)) {
        const std::wstring part = fullPath.substr(0, slash);
        const DWORD attributes = GetFileAttributesW(part.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return false;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
        if (slash == std::wstring::npos) return false;
    }
}

}  // namespace

std::wstring FullFolderPath(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring folder = ResolvedPath(path);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

bool ResolveInsideInstallation(const std::wstring& folder, const std::string& path, std::wstring& fullPath) {
    return ResolveInsideInstallation(folder, ToWide(path), fullPath);
}

bool ResolveInsideInstallation(const std::wstring& folder, const std::wstring& path, std::wstring& fullPath) {
    fullPath.clear();
    if (!StaysInsideInstallation(path) || folder.empty()) return false;
    const std::wstring full = ResolvedPath(folder + L"\\" + path);
    if (!IsBelowFolder(full, folder) || NamesDataStream(full) || PassesThroughLink(folder, full)) return false;
    fullPath = full;
    return true;
}

bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
