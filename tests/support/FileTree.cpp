// Real files and folders for the tests, through the plain Win32 file calls.
#include "tests/support/FileTree.h"

#include "base/ScopedWin.h"
#include "tests/support/FolderLink.h"

// A trailing backslash is not doubled: "C:\\" and "x" give "C:\\x", while "C:\\a" and "x" give
// "C:\\a\\x". An empty folder gives the name alone.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    if (folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

// Either slash counts. A name without one has no parent, so MakeFolders is then given an empty
// path and creates nothing.
std::wstring ParentFolder(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

DWORD AttributesOf(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

bool PathExists(const std::wstring& path) {
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Parents are made before the child by recursion. A folder that appears between the check and
// CreateDirectoryW still counts as made.
bool MakeFolders(const std::wstring& path) {
    if (path.empty() || FolderExists(path)) return true;
    std::wstring parent = ParentFolder(path);
    // A drive root such as "C:" ends the climb.
    if (!parent.empty() && parent.size() > 2 && !MakeFolders(parent)) return false;
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    if (!MakeFolders(ParentFolder(path))) return false;
    // An existing read-only or hidden file would make CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL
    // fail, so its attributes are reset first.
    if (PathExists(path)) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // A short write counts as failure. The size is passed as a DWORD, so one call carries the
    // whole string.
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    return WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// The share flags let another process keep the file open for writing, such as the server writing
// requests.log. Reading stops at end of file or on a failed read, which returns what was read so
// far.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
}

bool ReadBytes(const std::wstring& path, std::string& bytes) {
    std::optional<std::string> read = ReadFileBytes(path);
    bytes = read.value_or(std::string());
    return read.has_value();
}

bool CopyInto(const std::wstring& source, const std::wstring& target) {
    // FALSE lets CopyFileW replace an existing target.
    return MakeFolders(ParentFolder(target)) && CopyFileW(source.c_str(), target.c_str(), FALSE);
}

// Depth-first: every entry below a folder is deleted before the folder itself. Failures along the
// way are ignored.
void DeleteTree(const std::wstring& path) {
    DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link goes by itself; what it leads to is not this tree's to delete.
        RemoveFolderLink(path);
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    {
        // The braces close the search handle before RemoveDirectoryW runs on the same folder.
        ScopedFind listing(FindFirstFileW(JoinPath(path, L"*").c_str(), &entry));
        if (listing) {
            do {
                std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..") DeleteTree(JoinPath(path, name));
            } while (FindNextFileW(listing.get(), &entry));
        }
    }
    // Cleared so that a read-only folder can be removed too.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}
