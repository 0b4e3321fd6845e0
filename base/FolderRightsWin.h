#pragma once
// Whether a user may change a folder, asked of the system. Header-only like the rest of the base, so the
// launcher and the update helper decide alike whether an update needs more rights than the player has.
#include <windows.h>
#include <aclapi.h>

#include <string>

#include "base/ScopedWin.h"

// Whether the user of the token may add files and folders to the folder and delete what it holds: then
// an update needs no more rights than the user has. False when it cannot be told.
inline bool TokenCanWriteFolder(HANDLE token, const std::wstring& folder) {
    HANDLE impersonation = nullptr;
    if (!DuplicateToken(token, SecurityIdentification, &impersonation)) return false;
    ScopedHandle ownedImpersonation(impersonation);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges = {};
    DWORD privilegesSize = sizeof(privileges);
    DWORD granted = 0;
    BOOL allowed = FALSE;
    // Windows judges the folder's stored access list against the token; Wine makes the list from the Linux
    // mode bits and keeps none that a program sets, so under Wine only the mode decides.
    const BOOL checked =
        AccessCheck(descriptor, impersonation, wanted, &mapping, &privileges, &privilegesSize, &granted, &allowed);
    LocalFree(descriptor);
    return checked && allowed;
}

// The same for this process's own user.
inline bool OwnUserCanWriteFolder(const std::wstring& folder) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return false;
    ScopedHandle owned(token);
    return TokenCanWriteFolder(token, folder);
}
