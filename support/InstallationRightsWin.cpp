/*
 * Reads the owner and access list of each installation part into ObjectSecurity and judges them
 * with UntrustedWriters. UnprotectedParts gathers the paths. ReadObjectSecurity opens each path
 * without following a link and fetches its descriptor, and SecurityFromDescriptor turns that
 * descriptor into entries through ReadEntry. Every read that fails makes its part count as
 * unprotected.
 */
#include "support/InstallationRightsWin.h"

#include <aclapi.h>
#include <sddl.h>

#include "base/ScopedWin.h"
#include "support/CopyFolder.h"

namespace {

std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (sid == nullptr || !ConvertSidToStringSidW(sid, &text)) return {};
    // Frees the string the conversion allocated once the returned wstring has been built from it.
    // A null SID gives empty text, which UntrustedWriters lists as "(no owner)".
    ScopedLocalMemory owned(text);
    return text;
}

// One entry of the access list. Entries of the common layout (allowed, denied) are read; any other kind
// that grants rights is kept as an entry of an unknown trustee, so that it counts against the object.
AccessEntry ReadEntry(const ACE_HEADER* header) {
    AccessEntry entry;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE: {
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        entry.mask = allowed->Mask;
        // The SID lies in place from SidStart onward. The cast only satisfies the PSID parameter.
        entry.sid = SidText(const_cast<DWORD*>(&allowed->SidStart));
        break;
    }
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        // Denials keep an empty SID and a zero mask, and UntrustedWriters skips them.
        entry.allows = false;
        break;
    default:
        // The kind number ends up in a trustee text that no trusted SID matches. Such an entry is
        // therefore listed unless it is inherit-only.
        entry.mask = GENERIC_ALL;
        entry.sid = L"(entry of kind " + std::to_wstring(header->AceType) + L")";
        break;
    }
    return entry;
}

}  // namespace

bool ReadObjectSecurity(const std::wstring& path, ObjectSecurity& security) {
    // By name and through the handle: the name's attributes are those of the link itself.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // Backup semantics let a folder be opened. Opening the reparse point itself keeps the handle
    // from reaching a link's target. Full sharing lets files that are in use still be read.
    HANDLE raw = CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    BY_HANDLE_FILE_INFORMATION information = {};
    // A path swapped for a link after the check by name is still refused here.
    if (!GetFileInformationByHandle(raw, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(raw, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // The descriptor the system allocated is freed after SecurityFromDescriptor has copied what it
    // needs.
    ScopedLocalMemory ownedDescriptor(descriptor);
    return SecurityFromDescriptor(descriptor, security);
}

bool SecurityFromDescriptor(PSECURITY_DESCRIPTOR descriptor, ObjectSecurity& security) {
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    PACL list = nullptr;
    BOOL listPresent = FALSE;
    BOOL listDefaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &listPresent, &list, &listDefaulted))
        return false;
    // Cleared only once both reads have succeeded, so earlier entries of the caller's object never
    // stay behind.
    security = ObjectSecurity();
    security.owner = SidText(owner);
    // No list at all, or a null one: nothing restricts access.
    security.hasAccessList = listPresent && list != nullptr;
    // Testing hasAccessList first keeps a null list from being dereferenced.
    for (DWORD index = 0; security.hasAccessList && index < list->AceCount; ++index) {
        void* header = nullptr;
        if (!GetAce(list, index, &header)) return false;
        security.entries.push_back(ReadEntry(static_cast<const ACE_HEADER*>(header)));
    }
    return true;
}

std::vector<std::wstring> UnprotectedParts(const std::wstring& folder) {
    std::vector<std::wstring> paths = {folder, folder + L"IVL3EP1.exe", folder + L"LauncherSupport.dat",
                                       folder + L"patchw32.dll", folder + L"publisher.key"};
    WIN32_FIND_DATAW found = {};
    // With no SKU file present the search fails and nothing is added.
    HANDLE listing = FindFirstFileW((folder + L"*.SkuDef").c_str(), &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            paths.push_back(folder + found.cFileName);
        } while (FindNextFileW(listing, &found));
        FindClose(listing);
    }
    std::vector<std::wstring> unprotected;
    for (size_t i = 0; i < paths.size(); ++i) {
        // A file that is not there is only a problem when the folder lets someone put it there.
        if (i > 0 && GetFileAttributesW(paths[i].c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            continue;
        ObjectSecurity security;
        if (!ReadObjectSecurity(paths[i], security)) {
            unprotected.push_back(paths[i] + L": cannot be read, or is a link");
            continue;
        }
        const std::vector<std::wstring> writers = UntrustedWriters(security);
        if (writers.empty()) continue;
        std::wstring line = paths[i] + L":";
        for (const std::wstring& writer : writers) line += L" " + writer;
        // For example, a folder with a trusted owner and a null access list gives "<folder>:
        // S-1-1-0".
        unprotected.push_back(line);
    }
    return unprotected;
}
