/*
 * Checks an installation path from the registry before copy folders are made under it, and makes
 * and recognises copy folder names. CopyParentOf trims trailing backslashes and accepts only a
 * drive-rooted or UNC path of bounded length without stream, wildcard or dot parts. It returns the
 * path with exactly one trailing backslash.
 */
#include "support/CopyPlace.h"

namespace {

bool IsDriveRoot(const std::wstring& path) {
    return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

bool IsUncStart(const std::wstring& path) {
    // The third character rules out a third backslash and the "\\?\" and "\\.\" device forms.
    return path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'?' &&
           path[2] != L'.';
}

// "." and ".." and names the system trims to them would make the parent another folder than it says.
bool HasDotPart(const std::wstring& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring part = path.substr(start, end - start);
        // A part made only of dots and spaces counts, e.g. ".. " in "C:\a\.. \b"; empty parts from
        // doubled backslashes do not.
        if (!part.empty() && part.find_first_not_of(L". ") == std::wstring::npos) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool CopyParentOf(const std::wstring& installPath, std::wstring& parent) {
    parent.clear();
    std::wstring path = installPath;
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    if (path.empty() || path.size() > kMaxCopyParentChars) return false;
    if (!IsDriveRoot(path) && !IsUncStart(path)) return false;
    // A colon after the drive names a stream; "/" and the wildcards are no part of a folder we made.
    if (path.find_first_of(L"/*?\"<>|", 0) != std::wstring::npos || path.find(L':', 2) != std::wstring::npos)
        return false;
    if (HasDotPart(path.substr(IsUncStart(path) ? 2 : 3))) return false;
    parent = path.back() == L'\\' ? path : path + L"\\";
    return true;
}

std::wstring CopyFolderName(unsigned long processId, unsigned long tick, unsigned attempt) {
    return std::wstring(kCopyFolderPrefix) + std::to_wstring(processId) + L"-" + std::to_wstring(tick) + L"-" +
           std::to_wstring(attempt);
}

bool IsCopyFolderName(const std::wstring& name) {
    const std::wstring prefix = kCopyFolderPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    // e.g. CopyFolderName(1234, 56789, 0) gives "ivl3update-1234-56789-0", which passes; the
    // comparison with the prefix is case-sensitive.
    return name.find_first_not_of(L"0123456789-", prefix.size()) == std::wstring::npos;
}
