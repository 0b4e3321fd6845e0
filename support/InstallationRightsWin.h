#pragma once
// Reading the rights of the installation (the Win32 half of InstallationRights.h).
#include <windows.h>

#include <string>
#include <vector>

#include "base/FolderRightsWin.h"
#include "support/InstallationRights.h"

// The owner and access list of a file or folder, read through a handle that does not follow a link. False
// when they cannot be read or the path is a link (a junction or symbolic link is never protected: its
// target can be anything).
bool ReadObjectSecurity(const std::wstring& path, ObjectSecurity& security);

// The owner and access list held in a security descriptor.
bool SecurityFromDescriptor(PSECURITY_DESCRIPTOR descriptor, ObjectSecurity& security);

// The parts of the installation that someone other than the administrators could change, each as
// "<path>: <SID>, <SID>"; empty when it is protected. folder ends with a backslash. Checked: the folder
// itself and the files an elevated update runs, loads or trusts from it: the launcher, the helper, the
// patch library, the publisher's key and the SKU files. A part that cannot be read counts as unprotected.
std::vector<std::wstring> UnprotectedParts(const std::wstring& folder);
