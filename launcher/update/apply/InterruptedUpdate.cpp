/*
 * Undoes what an interrupted commit left in the current folder and in the installation folder, and
 * reduces the journal recovery's four answers to three.
 */
#include "launcher/update/apply/InterruptedUpdate.h"

#include <windows.h>

#include "patchkit/PatchJournal.h"

namespace {

std::wstring WithoutTrailingSlash(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

InterruptedUpdate ResolveIn(const std::wstring& folder) {
    std::string failure;  // the patch library reports it when an update runs again; the player gets the message
    switch (RecoverInterruptedCommit(folder, failure)) {
    case JournalRecovery::NoJournal: return InterruptedUpdate::None;
    case JournalRecovery::Undone: return InterruptedUpdate::Undone;
    // A busy recovery and a failed one both leave the journal unresolved; the failure text is not
    // kept here.
    case JournalRecovery::Busy:
    case JournalRecovery::Failed: break;
    }
    return InterruptedUpdate::Unresolved;
}

}  // namespace

InterruptedUpdate ResolveInterruptedUpdate(const std::wstring& currentFolder, const std::wstring& installPath) {
    const std::wstring current = WithoutTrailingSlash(currentFolder);
    const std::wstring install = WithoutTrailingSlash(installPath);
    InterruptedUpdate found = current.empty() ? InterruptedUpdate::None : ResolveIn(current);
    // Compared without case, so the same folder is not resolved twice.
    if (!install.empty() && _wcsicmp(install.c_str(), current.c_str()) != 0) {
        const InterruptedUpdate inInstall = ResolveIn(install);
        // An unresolved result from the current folder is never overwritten: None then Undone
        // gives Undone.
        if (inInstall != InterruptedUpdate::None && found != InterruptedUpdate::Unresolved) found = inInstall;
    }
    return found;
}
