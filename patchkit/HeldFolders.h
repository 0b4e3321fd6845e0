#pragma once
// The folders on the way from an installation down to the files an update changes, held open while the
// files are changed. Each is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT: a link is never followed),
// must be a plain folder, not a link, whose final path (GetFinalPathNameByHandleW, where the system has
// it) is where its name says below the installation, and is held without delete sharing: until the hold
// ends nobody can rename it or put a link in its place, so every path below it that a file call takes
// stays inside the installation. A check made once and used later would leave that gap open. Windows.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/ScopedWin.h"

class HeldFolders {
public:
    // Holds the installation folder itself (a link to it, set up by whoever installed it, is followed
    // here only). False when it cannot be opened.
    bool HoldRoot(const std::wstring& root);
    // Holds every existing folder from the root down to the one that holds path, a full path below the
    // root as the root was given. False when one of them is a link or lies elsewhere; a part that does not
    // exist yet ends the walk with true (it is made as a plain folder, then held with another call).
    bool HoldFoldersOf(const std::wstring& path);
    void Release() { held_.clear(); }
    const std::wstring& Root() const { return root_; }

private:
    bool HoldFolder(const std::wstring& folder);

    std::wstring root_;
    std::wstring finalRoot_;  // empty where the system cannot tell final paths
    std::vector<std::pair<std::wstring, ScopedHandle>> held_;
};

// Whether something stands at path that is a link (any reparse point), looked at through a handle that
// does not follow it. False when nothing is there or it is no link.
bool IsLinkAt(const std::wstring& path);

// Whether the entry at path, opened as file calls open it, ends where its name says (final paths, where
// the system has them): false for a link the system does not report as one.
bool IsPlainEntryAt(const std::wstring& path);

// Empties a scratch name of ours ("<name>.new~", the journal) before a new file is made there: a stray
// plain file is deleted; a link (reported as one, or found by its final path) is refused and left alone,
// since deleting it by name may follow it. True when nothing stands there afterwards.
bool ClearScratchName(const std::wstring& path);
