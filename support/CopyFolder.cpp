/*
 * Creates and removes the copy folders, working through handles rather than names where the system
 * offers SetFileInformationByHandle. Creation tries numbered names until one is newly made with
 * the administrators' access list, then checks it through a handle. Removal holds the folder open
 * without delete sharing and marks each entry for deletion through its own handle. It then closes
 * its handles and deletes the folder the same way. Without that call, entries and folder are
 * deleted by name.
 */
#include "support/CopyFolder.h"

#include <sddl.h>

#include "base/ScopedWin.h"

namespace {

// Without these (Windows XP) files are deleted by name inside the held folder.
using SetFileInformationCall = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
constexpr int kFileBasicInfo = 0;
constexpr int kFileDispositionInfo = 4;

// Laid out as FILE_BASIC_INFO; times left at zero are not changed by the system, so only the
// attributes are written.
struct BasicInfo {
    LARGE_INTEGER creationTime;
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    DWORD fileAttributes;
};

// Looked up at run time so the program still starts on systems that lack the call; the result is
// null there.
SetFileInformationCall SetFileInformation() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<SetFileInformationCall>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")));
}

// Opens the entry itself, never what a link leads to.
ScopedHandle OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
    // OPEN_REPARSE_POINT gives the link's own handle, and BACKUP_SEMANTICS is what lets
    // CreateFileW open a folder at all.
    HANDLE raw = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return ScopedHandle(raw == INVALID_HANDLE_VALUE ? nullptr : raw);
}

DWORD AttributesOf(HANDLE entry) {
    BY_HANDLE_FILE_INFORMATION information = {};
    return GetFileInformationByHandle(entry, &information) ? information.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeleteThroughHandle(HANDLE entry, SetFileInformationCall setInformation) {
    const DWORD attributes = AttributesOf(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A read-only entry refuses the delete mark, so the bit is cleared first; that call's result
    // is not checked, and only the delete call's result is returned.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        BasicInfo basic = {};
        basic.fileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        setInformation(entry, kFileBasicInfo, &basic, sizeof(basic));
    }
    BOOLEAN deleteFile = TRUE;
    // The entry vanishes once the last handle to it closes; a folder that still holds entries
    // refuses the mark.
    return setInformation(entry, kFileDispositionInfo, &deleteFile, sizeof(deleteFile)) != FALSE;
}

// One entry of the held folder. A link is removed as the link: its handle is the link's own.
bool DeleteEntry(const std::wstring& path, SetFileInformationCall setInformation) {
    if (setInformation == nullptr) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(path.c_str()) || RemoveDirectoryW(path.c_str());
    }
    const ScopedHandle entry =
        OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE);
    return entry && DeleteThroughHandle(entry.get(), setInformation);
}

}  // namespace

ScopedLocalMemory CopyFolderSecurity() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kCopyFolderSddl, SDDL_REVISION_1, &descriptor, nullptr))
        return ScopedLocalMemory();
    return ScopedLocalMemory(descriptor);
}

bool CreateCopyFolder(const std::wstring& parent, std::wstring& folder) {
    const ScopedLocalMemory security = CopyFolderSecurity();
    if (parent.empty() || parent.back() != L'\\' || !security) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), security.get(), FALSE};
    // Sixteen names per call; a name that already exists, even as a planted link, moves on to the
    // next attempt, while any other error gives up at once.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        folder = parent + CopyFolderName(GetCurrentProcessId(), GetTickCount(), attempt);
        if (CreateDirectoryW(folder.c_str(), &attributes)) {
            const ScopedHandle made = OpenEntry(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
            // Reopened as itself to confirm a plain folder and not a link; folder keeps the name
            // even when false is returned.
            return made && IsPlainFolder(AttributesOf(made.get()));
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool RemoveCopyFolder(const std::wstring& folder) {
    const SetFileInformationCall setInformation = SetFileInformation();
    // Held without delete sharing: nobody can rename the folder and put a link in its place while its
    // entries are deleted by name. Held without delete access itself, so that listing it is not refused.
    ScopedHandle held =
        OpenEntry(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!held || !IsPlainFolder(AttributesOf(held.get()))) return false;
    WIN32_FIND_DATAW found = {};
    ScopedFind listing(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (listing) {
        do {
            const std::wstring name = found.cFileName;
            // A failed delete is not reported here; whatever stays keeps the folder itself from
            // being deleted below, so the call returns false.
            if (name != L"." && name != L"..") DeleteEntry(folder + L"\\" + name, setInformation);
        } while (FindNextFileW(listing.get(), &found));
    }
    // held was opened without delete sharing, so the reopen with delete access below would fail
    // while it is still open.
    listing.reset();
    held.reset();
    // The folder itself, opened again as itself: a link put in its place now is removed as the link.
    if (setInformation != nullptr) {
        const ScopedHandle emptied = OpenEntry(folder, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (!emptied || !DeleteThroughHandle(emptied.get(), setInformation)) return false;
    } else if (!RemoveDirectoryW(folder.c_str())) {
        return false;
    }
    // emptied closes at the end of its block, which is when the delete takes effect, so this check
    // sees the outcome.
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

int RemoveEarlierCopies(const std::wstring& parent) {
    WIN32_FIND_DATAW found = {};
    ScopedFind listing(FindFirstFileW((parent + kCopyFolderPrefix + L"*").c_str(), &found));
    if (!listing) return 0;
    int removed = 0;
    do {
        // The name check leaves everything not ours untouched, the find data's attributes skip
        // links, and RemoveCopyFolder checks again through its own handle.
        if (IsCopyFolderName(found.cFileName) && IsPlainFolder(found.dwFileAttributes) &&
            RemoveCopyFolder(parent + found.cFileName))
            ++removed;
    } while (FindNextFileW(listing.get(), &found));
    return removed;
}
