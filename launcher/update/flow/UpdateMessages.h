#pragma once
// The update's one voice to the player: what each outcome of the stages says, in one place, for the update
// check, "-getPatch" and "-applyPatch" alike. Every message is also written to the diagnostic log (Windows).
#include <string>

#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/list/PatchListText.h"

// Where the list came from: an offline bundle has no connection to fail and no list that can be missing,
// so everything but a refused list or an unusable key says that the update is unavailable.
enum class ListSource { UpdateBase, LocalBundle };
void ShowListFailure(PatchListResult result, ListSource source);
// A message whose text names one thing (a file, a version).
void ShowMessageAbout(const char* textLabel, const std::string& subject);
// A download that did not store every file; failedFile is the list's name of the file it stopped at.
void ShowDownloadFailure(DownloadResult result, const std::string& failedFile);
// The end of an apply run other than a full success that left the version unchanged (which the caller
// judges); true when the player chose to restart Windows now.
bool ShowApplyResult(ApplyResult result);
// The installation the update would work in cannot be found.
void ShowInstallProblem();
// No update can be had (an offline bundle that cannot be read or is not for this product).
void ShowUpdateUnavailable();
// The installation is older than the version an offline bundle needs.
void ShowVersionTooOld(const std::wstring& required);
