#include "support/CopyFolder.h"

#include <sddl.h>

#include "launcher/base/ScopedWin.h"

namespace {

bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CreateFolderWithSecurity(const std::wstring& folder, PSECURITY_DESCRIPTOR descriptor) {
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    return CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

}  // namespace

ScopedLocalMemory CopyFolderSecurity(const std::wstring& userSid) {
    // Full control for the user, the Administrators and SYSTEM, passed on to the copy inside; "P" keeps
    // the entries of the temporary folder out.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + userSid + L")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (userSid.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return ScopedLocalMemory();
    return ScopedLocalMemory(descriptor);
}

bool CreateCopyFolder(const std::wstring& temp, const std::wstring& userSid, std::wstring& folder) {
    const ScopedLocalMemory security = CopyFolderSecurity(userSid);
    if (temp.empty() || !security) return false;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        folder = temp + kCopyFolderPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
        if (CreateFolderWithSecurity(folder, security.get())) return IsPlainFolder(GetFileAttributesW(folder.c_str()));
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool RemoveCopyFolder(const std::wstring& folder) {
    if (!IsPlainFolder(GetFileAttributesW(folder.c_str()))) return false;
    WIN32_FIND_DATAW found = {};
    ScopedFind listing(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (listing) {
        do {
            // Only plain files: nothing inside the folder is followed anywhere.
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            const std::wstring file = folder + L"\\" + found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        } while (FindNextFileW(listing.get(), &found));
    }
    listing.reset();
    return RemoveDirectoryW(folder.c_str()) != FALSE;
}

int RemoveEarlierCopies(const std::wstring& temp) {
    WIN32_FIND_DATAW found = {};
    ScopedFind listing(FindFirstFileW((temp + kCopyFolderPrefix + L"*").c_str(), &found));
    if (!listing) return 0;
    int removed = 0;
    do {
        if (IsPlainFolder(found.dwFileAttributes) && RemoveCopyFolder(temp + found.cFileName)) ++removed;
    } while (FindNextFileW(listing.get(), &found));
    return removed;
}
