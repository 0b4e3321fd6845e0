#pragma once
// Whether an installation is protected enough to run its programs elevated. An update with administrator
// rights runs, loads and trusts files of the installation (the launcher, the patch library, the publisher's
// key, the SKU files, the helper itself): if anyone but the system's own administrators can change one of
// them, or the folder that holds them, that person chooses what runs as administrator. Read from each
// object's owner and access list; platform-free, so the rule is tested natively.
#include <cstdint>
#include <string>
#include <vector>

struct AccessEntry {
    bool allows = true;        // an access-allowed entry; denials only take rights away and are not counted
    std::wstring sid;          // the trustee, as text ("S-1-5-32-544")
    uint32_t mask = 0;         // the rights the entry names
    bool inheritOnly = false;  // passed on to new children only: grants nothing on the object itself
};

struct ObjectSecurity {
    std::wstring owner;  // the owner's SID as text; an owner may always change the access list
    bool hasAccessList = true;  // false: a null access list, which lets everyone do everything
    std::vector<AccessEntry> entries;
};

// The trustees, other than Administrators, SYSTEM and TrustedInstaller, that may change the object:
// write or append to it, add or delete its children, delete or rename it, change its attributes, its access
// list or its owner. "CREATOR OWNER" entries are templates for children (Windows replaces them by the
// creator when a child is made) and grant nothing on the object itself; Windows marks them inherit-only.
// An owner that is not trusted is listed, as is "everyone" for a null access list. Empty: protected.
std::vector<std::wstring> UntrustedWriters(const ObjectSecurity& security);
