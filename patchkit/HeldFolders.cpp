#include "patchkit/HeldFolders.h"

namespace {

using FinalPathCall = DWORD(WINAPI*)(HANDLE, wchar_t*, DWORD, DWORD);

// Windows XP has no final paths: there the hold and the reparse-point test stand alone.
FinalPathCall FinalPathFunction() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<FinalPathCall>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleW")));
}

std::wstring FinalPathOf(HANDLE handle) {
    const FinalPathCall finalPath = FinalPathFunction();
    if (finalPath == nullptr) return {};
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = finalPath(handle, path.data(), DWORD(path.size()), 0);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = finalPath(handle, path.data(), DWORD(path.size()), 0);
    }
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The entry itself, for reading its attributes, shared with everyone but deleters and renamers.
ScopedHandle OpenHeld(const std::wstring& path, DWORD flags) {
    HANDLE raw = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    return ScopedHandle(raw == INVALID_HANDLE_VALUE ? nullptr : raw);
}

DWORD AttributesOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information = {};
    return GetFileInformationByHandle(handle, &information) ? information.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool HeldFolders::HoldRoot(const std::wstring& root) {
    held_.clear();
    root_ = root;
    while (root_.size() > 3 && root_.back() == L'\\') root_.pop_back();
    ScopedHandle handle = OpenHeld(root_, 0);
    if (!handle) return false;
    const DWORD attributes = AttributesOf(handle.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    finalRoot_ = FinalPathOf(handle.get());
    held_.emplace_back(root_, std::move(handle));
    return true;
}

bool HeldFolders::HoldFolder(const std::wstring& folder) {
    for (const auto& held : held_)
        if (SameText(held.first, folder)) return true;
    ScopedHandle handle = OpenHeld(folder, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!handle) return false;
    const DWORD attributes = AttributesOf(handle.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    if (!finalRoot_.empty() && !SameText(FinalPathOf(handle.get()), finalRoot_ + folder.substr(root_.size())))
        return false;
    held_.emplace_back(folder, std::move(handle));
    return true;
}

bool HeldFolders::HoldFoldersOf(const std::wstring& path) {
    if (held_.empty() || path.size() <= root_.size() + 1 || path[root_.size()] != L'\\' ||
        !SameText(path.substr(0, root_.size()), root_))
        return false;
    for (size_t slash = path.find(L'\\', root_.size() + 1); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
        const std::wstring folder = path.substr(0, slash);
        if (HoldFolder(folder)) continue;
        // Not there yet: the caller makes it. Anything else that cannot be held is refused.
        return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissingError(GetLastError());
    }
    return true;
}

// Where the system can tell final paths: the entry, opened as a file call opens it, ends where its name
// says, in the folder that holds it. A link the system does not report as one (Wine shows a Linux link to
// a file as a plain file) ends elsewhere.
bool IsPlainEntryAt(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || FinalPathFunction() == nullptr) return true;
    const ScopedHandle entry = OpenHeld(path, 0);
    const ScopedHandle folder = OpenHeld(path.substr(0, slash), 0);
    if (!entry || !folder) return false;
    const std::wstring folderPath = FinalPathOf(folder.get());
    return !folderPath.empty() && SameText(FinalPathOf(entry.get()), folderPath + path.substr(slash));
}

bool IsLinkAt(const std::wstring& path) {
    // Both views: Wine reports a Linux link as a reparse point by its name only.
    const ScopedHandle handle = OpenHeld(path, FILE_FLAG_OPEN_REPARSE_POINT);
    const DWORD byHandle = handle ? AttributesOf(handle.get()) : INVALID_FILE_ATTRIBUTES;
    const DWORD byName = GetFileAttributesW(path.c_str());
    const auto isLink = [](DWORD attributes) {
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    return isLink(byHandle) || isLink(byName);
}

bool ClearScratchName(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissingError(GetLastError())) return true;
    if (IsLinkAt(path) || !IsPlainEntryAt(path)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return DeleteFileW(path.c_str()) || IsMissingError(GetLastError());
}
