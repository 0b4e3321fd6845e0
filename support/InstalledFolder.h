#pragma once
// The installation folder as the installer registered it: the "InstallPath" value of the product's key
// under HKEY_LOCAL_MACHINE, which only administrators can change. The helper never takes the
// installation from its current folder or its command line, both of which the user who starts it chooses.
#include <string>

// The value's text, or empty when the key or the value is missing or not text.
std::wstring RegisteredInstallPath();

// The text of another value of the product's key: under HKEY_LOCAL_MACHINE, or under HKEY_CURRENT_USER
// where the player's own settings live. Empty as above.
std::wstring MainKeyText(const wchar_t* name, bool currentUser = false);

// Whether updates of the installation must carry the publisher's signature, decided as the launcher
// decides it (fail closed: only a key file reported missing in a folder that exists, on a machine that
// does not require signatures, counts as unsigned). folder: the installation, ending with a backslash.
bool InstallationIsSigned(const std::wstring& folder);
