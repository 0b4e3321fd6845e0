#pragma once
// An update killed while it put its files in place leaves its journal in the installation, with some files
// set aside under other names. Start-up resolves it before the game is started or the menu shown.
#include <string>

enum class InterruptedUpdate {
    None,        // no journal: the installation is whole
    Undone,      // the interrupted update was undone: the installation is the version before it again
    Unresolved,  // a journal that cannot be undone now, or an update still putting its files in place
};

// Looks at each folder an update may have patched (the same folder twice counts once) and undoes what
// an interrupted commit left there. The caller tells the player what it found (ShowInterruptedUpdate).
InterruptedUpdate ResolveInterruptedUpdate(const std::wstring& currentFolder, const std::wstring& installPath);
