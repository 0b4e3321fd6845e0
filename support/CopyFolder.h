#pragma once
// The folders under the temporary folder that hold the launcher copies of updates.
#include <windows.h>

#include <memory>
#include <string>

// Every copy folder's name begins so.
constexpr wchar_t kCopyFolderPrefix[] = L"ivl3update-";

struct LocalMemoryFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using ScopedLocalMemory = std::unique_ptr<void, LocalMemoryFreer>;

// The security descriptor a copy folder is made with: full control for the user with this SID, the
// Administrators and SYSTEM, and nothing inherited. Null for an empty SID.
ScopedLocalMemory CopyFolderSecurity(const std::wstring& userSid);

// Makes a folder that did not exist before, under temp (which ends with a backslash), with
// CopyFolderSecurity: an existing folder (or a link planted in its place) could hold someone else's
// program, and other users may not change what the elevated copy runs.
bool CreateCopyFolder(const std::wstring& temp, const std::wstring& userSid, std::wstring& folder);

// Deletes the plain files of a copy folder, then the folder. Never follows a link: a folder that is one
// is left alone. False when something stays (a copy that still runs).
bool RemoveCopyFolder(const std::wstring& folder);

// Removes the copy folders that earlier updates left under temp; the number removed.
int RemoveEarlierCopies(const std::wstring& temp);
