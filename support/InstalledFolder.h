#pragma once
// The installation folder as the installer registered it: the "InstallPath" value of the product's key
// under HKEY_LOCAL_MACHINE, which only administrators can change. The helper never takes the
// installation from its current folder or its command line, both of which the user who starts it chooses.
#include <string>

// The value's text, or empty when the key or the value is missing or not text.
std::wstring RegisteredInstallPath();
