/*
 * Creates a uniquely named folder below the user's temporary path for one test and deletes the
 * whole tree again when the TempFolder goes away. If the folder cannot be made, path_ stays empty;
 * MakeFolder and WriteFile then return false, and the destructor deletes nothing. Both writers
 * first create any missing parent folders. The free helpers are separate: DeleteTree deletes
 * recursively, ReadFileBytes reads a whole file, and ScopedCurrentFolder saves the current folder
 * and sets it back later.
 */
#include "tests/win/support/TempFolder.h"

#include <windows.h>

#include <memory>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct FindCloser {
    void operator()(HANDLE handle) const { FindClose(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;
using FindHandle = std::unique_ptr<void, FindCloser>;

// The name joins the process id, the tick count and a counter that goes up on every try. A retry
// in the same tick therefore gets a new name. Only a name clash leads to another try; any other
// failure gives an empty path.
std::wstring NewFolderBelow(const std::wstring& parent) {
    static unsigned counter = 0;
    for (;;) {
        std::wstring path = parent + L"ivl3test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return L"";
    }
}

// Works from the top down by recursion. Example: for C:\t\a\b where only C:\t exists, it creates a
// and then b. Anything that already exists counts as success, even a file. The check slash > 0
// stops the recursion before an empty parent.
bool MakeFolders(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    // Also accepts a folder that someone else created between the check and this call.
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length > 0 && length < MAX_PATH) path_ = NewFolderBelow(temp);
}

TempFolder::~TempFolder() {
    if (!path_.empty()) DeleteTree(path_);
}

bool TempFolder::MakeFolder(const std::wstring& relative) const {
    return !path_.empty() && MakeFolders(PathOf(relative));
}

bool TempFolder::WriteFile(const std::wstring& relative, const std::vector<uint8_t>& bytes) const {
    std::wstring path = PathOf(relative);
    size_t slash = path.find_last_of(L'\\');
    // PathOf always puts a backslash into the path, so slash is always found and the parent is
    // everything before the file name.
    if (path_.empty() || !MakeFolders(path.substr(0, slash))) return false;
    HANDLE raw =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    FileHandle file(raw);
    DWORD written = 0;
    // An empty input leaves an existing but empty file.
    if (bytes.empty()) return true;
    return ::WriteFile(raw, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool TempFolder::WriteFile(const std::wstring& relative, const std::string& bytes) const {
    return WriteFile(relative, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void DeleteTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link goes by itself; what it leads to is not this tree's to delete.
        if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
        return;
    }
    // Clears the read-only flag first; otherwise DeleteFileW and RemoveDirectoryW fail on
    // read-only entries.
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW data = {};
    HANDLE raw = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (raw != INVALID_HANDLE_VALUE) {
        FindHandle find(raw);
        do {
            std::wstring name = data.cFileName;
            // Skips the entries for the folder itself and its parent, which would otherwise
            // recurse without end or climb out of the tree.
            if (name != L"." && name != L"..") DeleteTree(path + L"\\" + name);
        } while (FindNextFileW(raw, &data));
    }
    // Runs only after the children are gone, because RemoveDirectoryW removes only empty folders.
    // Failures are ignored.
    RemoveDirectoryW(path.c_str());
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::wstring& folder) {
    wchar_t previous[MAX_PATH] = {};
    // Saves at most MAX_PATH characters, and the result of the call is not checked.
    GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    SetCurrentDirectoryW(folder.c_str());
}

ScopedCurrentFolder::~ScopedCurrentFolder() { SetCurrentDirectoryW(previous_.c_str()); }
