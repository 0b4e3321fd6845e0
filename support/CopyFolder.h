#pragma once
// The folders under the installation folder that hold the launcher copies of updates (CopyPlace.h says
// where and with which access list).
#include <windows.h>

#include <memory>
#include <string>

#include "support/CopyPlace.h"

struct LocalMemoryFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using ScopedLocalMemory = std::unique_ptr<void, LocalMemoryFreer>;

// The security descriptor a copy folder is made with (kCopyFolderSddl). Null when the system cannot make it.
ScopedLocalMemory CopyFolderSecurity();

// Makes a folder that did not exist before under parent (which ends with a backslash), with
// CopyFolderSecurity: an existing folder (or a link planted in its place) could hold someone else's
// program. False when none could be made.
bool CreateCopyFolder(const std::wstring& parent, std::wstring& folder);

// Deletes the files of a copy folder, then the folder, through handles that never follow a link: the
// folder is held open so that it cannot be renamed or swapped meanwhile, a folder that is a link is left
// alone, and a link inside it is removed as the link itself. False when something stays (a copy that
// still runs).
bool RemoveCopyFolder(const std::wstring& folder);

// Removes the copy folders that earlier updates left under parent; the number removed.
int RemoveEarlierCopies(const std::wstring& parent);
