#include "support/InstallationRights.h"

#include <algorithm>

namespace {

// The file rights that change an object, as the system numbers them. On a folder the same bits add files
// (FILE_WRITE_DATA) and folders (FILE_APPEND_DATA) and delete children (FILE_DELETE_CHILD).
constexpr uint32_t kChangingRights = 0x00000002    // FILE_WRITE_DATA, FILE_ADD_FILE
                                     | 0x00000004  // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
                                     | 0x00000010  // FILE_WRITE_EA
                                     | 0x00000040  // FILE_DELETE_CHILD
                                     | 0x00000100  // FILE_WRITE_ATTRIBUTES
                                     | 0x00010000  // DELETE
                                     | 0x00040000  // WRITE_DAC
                                     | 0x00080000  // WRITE_OWNER
                                     | 0x02000000  // MAXIMUM_ALLOWED
                                     | 0x10000000  // GENERIC_ALL
                                     | 0x40000000; // GENERIC_WRITE

bool IsTrusted(const std::wstring& sid) {
    return sid == L"S-1-5-32-544"  // Administrators
           || sid == L"S-1-5-18"   // SYSTEM
           || sid == L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";  // TrustedInstaller
}

// Entries that name no one on the object itself: CREATOR OWNER and CREATOR GROUP are replaced when a child
// is made and match no token; OWNER RIGHTS speaks for the owner, who is judged on its own.
bool GrantsNoOneElse(const std::wstring& sid) {
    return sid == L"S-1-3-0" || sid == L"S-1-3-1" || sid == L"S-1-3-4";
}

void Add(std::vector<std::wstring>& writers, const std::wstring& sid) {
    if (std::find(writers.begin(), writers.end(), sid) == writers.end()) writers.push_back(sid);
}

}  // namespace

std::vector<std::wstring> UntrustedWriters(const ObjectSecurity& security) {
    std::vector<std::wstring> writers;
    if (!IsTrusted(security.owner)) Add(writers, security.owner.empty() ? L"(no owner)" : security.owner);
    if (!security.hasAccessList) Add(writers, L"S-1-1-0");  // everyone
    for (const AccessEntry& entry : security.entries) {
        if (!entry.allows || entry.inheritOnly || !(entry.mask & kChangingRights)) continue;
        if (!IsTrusted(entry.sid) && !GrantsNoOneElse(entry.sid)) Add(writers, entry.sid);
    }
    return writers;
}
