#pragma once
// The update's one voice to the player: what each outcome of the stages says, in one place, for the update
// check, "-getPatch", "-applyPatch" and "-verify" alike. Every message is also written to the diagnostic
// log, and every outcome told sets the exit code a script reads (LauncherExitCode): a failure stays, a
// success after it does not hide it (Windows).
#include <cstdint>
#include <string>

#include "launcher/update/apply/InterruptedUpdate.h"
#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/flow/UpdateOffer.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/repair/ManifestSource.h"
#include "launcher/update/repair/VersionManifest.h"

// Where the list came from: an offline bundle has no connection to fail and no list that can be missing,
// so everything but a refused list or an unusable key says that the update is unavailable. A refused list
// says why (the list's refusal), so that the player knows whether to try again later or to contact support.
enum class ListSource { UpdateBase, LocalBundle };
void ShowListFailure(PatchListResult result, ListRefusal refusal, ListSource source);
// A message whose text names one thing (a file, a version).
void ShowMessageAbout(const char* textLabel, const std::string& subject);
// A download that did not store every file; failedFile is the list's name of the file it stopped at.
void ShowDownloadFailure(DownloadResult result, const std::string& failedFile);
// What an apply run gathered for the player: the patch library's words, each after the sentence that says
// what to do, then the problem the run stopped at.
void ShowApplyReport(const ApplyReport& report);
// Carries out the list (ApplyPatches) and tells the player what the run gathered, as it happened.
ApplyResult ApplyPatchesAndTell(const UpdateContext& context, const PatchList& list);
// The menu's update check found an update: asks whether to install it, naming the version it leads to,
// the download size and the publisher's notes.
bool PlayerWantsUpdate(const UpdateOffer& offer);
// The drive of the installation lacks the room the download needs: nothing is downloaded.
void ShowNotEnoughDiskSpace(uint64_t needed, uint64_t free);
// One update of a run of several was installed and a later one could not be: the installation is whole
// at the version named, and the later update's own message follows.
void ShowUpdateStoppedAt(const std::string& version);
// Windows could not be restarted from here: the player is asked to restart it.
void ShowMustRestart();
// The end of an apply run other than a full success that left the version unchanged (which the caller
// judges); true when the player chose to restart Windows now.
bool ShowApplyResult(ApplyResult result);
// Applied in full, yet the installed version is still the one named.
void ShowUpdateLeftVersion(const std::string& version);
// This list left the installed version (named) unchanged before: it is not applied again.
void ShowUpdateAlreadyTried(const std::string& version);
// The installation the update would work in cannot be found.
void ShowInstallProblem();
// No update can be had (an offline bundle that cannot be read or is not for this product).
void ShowUpdateUnavailable();
// The installation is older than the version an offline bundle needs.
void ShowVersionTooOld(const std::wstring& required);
// What start-up found of an interrupted update: nothing is said when there was none.
void ShowInterruptedUpdate(InterruptedUpdate found);

// "-verify" and the repair offered after a failed update.
// An interrupted update's journal stands in the way of a repair.
void ShowRepairBlockedByInterruptedUpdate();
// The installed version's manifest could not be had (anything but Fetched).
void ShowManifestFetchProblem(ManifestFetch fetched);
// Every file the manifest lists is whole.
void ShowInstallationWhole();
// Names the damaged and missing files (indexes into the manifest) and asks whether to repair them.
bool PlayerWantsRepair(const VersionManifest& manifest, const std::vector<size_t>& damaged);
// After a failed update: asks whether to check and repair the installation.
bool PlayerWantsCheck();
void ShowRepairResult(bool repaired);
