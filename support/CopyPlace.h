#pragma once
// Where the update's launcher copy is made, and who may change it. Platform-free, so the decision is
// tested natively; CopyFolder.cpp makes and removes the folders.
//
// The copy runs elevated, so it, every library it loads and every file it reads must lie where only
// administrators can write: in a new folder under the installation folder (which the installer made
// writable for administrators only), never in the user's temporary folder. The folder gets an access
// list of its own that passes nothing on from its parent.
#include <string>

#include "base/AdministratorsFolder.h"

// Every copy folder's name begins so.
constexpr wchar_t kCopyFolderPrefix[] = L"ivl3update-";

// The access list of a copy folder: the administrators' folder list.
inline constexpr const auto& kCopyFolderSddl = kAdministratorsFolderSddl;

// The longest installation path under which a copy folder and the launcher in it still fit below the
// classic path limit of 260 characters (folder name up to 40, "\IVL3EP1.exe" and the terminator).
constexpr size_t kMaxCopyParentChars = 200;

// The folder under which copies are made: the installation folder as the registry names it, with one
// trailing "\". False (nothing to make a copy under) for an empty, relative or overlong path, one with
// "." or ".." parts, a device or stream name, or anything but "X:\..." and "\\server\share\...".
bool CopyParentOf(const std::wstring& installPath, std::wstring& parent);

// The name of a new copy folder: the prefix, then the numbers that keep it unique.
std::wstring CopyFolderName(unsigned long processId, unsigned long tick, unsigned attempt);

// Whether a name found under the parent is one of ours (the prefix and then digits and "-" only), so
// that cleaning up never touches anything else of the installation.
bool IsCopyFolderName(const std::wstring& name);
