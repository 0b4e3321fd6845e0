/*
 * Turns each outcome of the update stages into a labelled message box and writes the label, with
 * any subject, to the update log before showing it. Record sets the process exit code, and only
 * some messages call it. Library errors, offers, questions and restart advice leave the code to
 * the message that ends the run. The apply path takes two calls: ApplyPatchesAndTell shows the
 * library's errors and the problem the run stopped at. The caller then passes the result to
 * ShowApplyResult, which records the code and may ask about a restart.
 */
#include "launcher/update/flow/UpdateMessages.h"

#include "launcher/app/LauncherApp.h"
#include "launcher/app/Messages.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/platform/Utf8.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/apply/PatchErrorText.h"
#include "launcher/update/progress/UpdateLog.h"

namespace {

// Only a run a script may start for the update ("-getPatch", "-applyPatch", "-verify", and the copy they
// hand over to) ends with the update's code; a launcher whose menu or game asked for an update ends as
// it always did.
void Record(LauncherExitCode code) {
    LauncherApp& app = TheApp();
    if (!app.getPatch && app.applyPatch.empty() && !app.verify) return;
    // Once kExitFailed is set it stays. A repair that succeeds after a failed update still ends
    // the run failed.
    if (app.exitCode != kExitFailed) app.exitCode = code;
}

// Logs the label itself, not the text shown for it.
void Show(const char* textLabel) {
    LogUpdate(std::string("message: ") + textLabel);
    ShowLabelMessage(textLabel, label::kLauncherCaption);
}

// None and Incomplete have no sentence of their own and fall back to the general "not for this
// installation" message.
const char* RefusalLabel(ListRefusal refusal) {
    switch (refusal) {
    case ListRefusal::SignatureMissing: return label::kPatchGetUpdateSignatureMissing;
    case ListRefusal::SignatureWrong: return label::kPatchGetUpdateSignatureInvalid;
    case ListRefusal::OtherInstallation: return label::kPatchGetUpdateForOtherInstallation;
    case ListRefusal::Older: return label::kPatchGetUpdateOlderThanInstalled;
    case ListRefusal::Expired: return label::kPatchGetUpdateExpired;
    case ListRefusal::None:
    case ListRefusal::Incomplete: break;
    }
    return label::kPatchGetUpdateNotForThisInstallation;
}

// A refused list and an unusable key are told the same way from either source. Only after those
// checks does an offline bundle turn every other result into "unavailable".
const char* ListFailureLabel(PatchListResult result, ListRefusal refusal, ListSource source) {
    switch (result) {
    case RefusedPatchList: return RefusalLabel(refusal);
    case PublisherKeyNotUsable: return label::kPatchGetPublisherKeyNotUsable;
    default: break;
    }
    // For example, NoPatchList from a LocalBundle shows kLauncherInternalErrorPatchUnavailable,
    // while from the UpdateBase it shows kPatchGetNoPatchesAvailable.
    if (source == ListSource::LocalBundle) return label::kLauncherInternalErrorPatchUnavailable;
    switch (result) {
    case NoPatchList: return label::kPatchGetNoPatchesAvailable;
    case ConnectionFailed: return label::kFtpErrorCouldNotConnect;
    default: return label::kLauncherInternalErrorPatchUnavailable;
    }
}

// The library reports a file as "<path>: <what is wrong>"; a file of the installation that is not the one
// the patch was made from calls for a repair (offered after the update's own message where the installed
// version has a manifest).
void ShowLibraryError(const std::string& text) {
    LogUpdate("message: patch library: " + text);
    StringManager& strings = TheStringManager();
    // Only a changed game file is reworded, naming just its path. Any other non-empty text goes
    // whole into the detail sentence, and empty text gets the bare error sentence. No exit code is
    // recorded here.
    const PatchErrorReport error = ReadPatchError(text);
    std::wstring shown;
    if (error.kind == PatchErrorKind::GameFileChanged)
        shown = FormatText(strings.Get(label::kPatchGetOldFileDiffers), {ToWide(error.file)});
    else if (!text.empty())
        shown = FormatText(strings.Get(label::kPatchGetPatchErrorDetail), {ToWide(text)});
    else
        shown = strings.Get(label::kPatchGetPatchError);
    ShowTextMessage(shown, strings.Get(label::kLauncherCaption));
}

// The repair question names this many files; a longer list ends in "...".
constexpr size_t kNamesShown = 12;

// Each name ends in a line break. With 15 damaged files, the first 12 are listed and "...\n"
// stands for the other 3.
std::wstring NamesOf(const VersionManifest& manifest, const std::vector<size_t>& damaged) {
    std::wstring names;
    for (size_t n = 0; n < damaged.size() && n < kNamesShown; ++n)
        names += ToWide(manifest.files[damaged[n]].path) + L"\n";
    if (damaged.size() > kNamesShown) names += L"...\n";
    return names;
}

bool AskYesNo(const char* textLabel) {
    LogUpdate(std::string("message: ") + textLabel);
    return ShowLabelMessage(textLabel, label::kLauncherCaption, MB_YESNO) == IDYES;
}

// The library's file name is cut to what the message has room for.
constexpr size_t kLibraryNameChars = 512;

void ShowErrorAbout(const char* textLabel, const std::wstring& subject, size_t maxChars = 0) {
    // The log keeps the whole subject even where the box cuts it to maxChars.
    LogUpdate(std::string("message: ") + textLabel + " (" + ToNarrow(subject) + ")");
    ShowLabelMessageAbout(textLabel, label::kLauncherLauncherErrorCaption, subject, maxChars);
}

}  // namespace

void ShowApplyReport(const ApplyReport& report) {
    // The library's errors always come first, then at most one problem. None returns only after
    // those have been shown. No exit code is recorded here.
    for (const std::string& text : report.libraryErrors) ShowLibraryError(text);
    switch (report.problem) {
    case ApplyProblem::None: return;
    // Both of the next two problems name report.subject, but only the library's name is cut to
    // kLibraryNameChars.
    case ApplyProblem::ProgramNotStarted: ShowErrorAbout(label::kLauncherRunOnceError, report.subject); return;
    case ApplyProblem::LibraryMissing:
        ShowErrorAbout(label::kLauncherMissingFile, report.subject, kLibraryNameChars);
        return;
    case ApplyProblem::LibraryUnusable:
        LogUpdate(std::string("message: ") + label::kLauncherBadLibrary);
        ShowLabelMessage(label::kLauncherBadLibrary, label::kLauncherLauncherErrorCaption);
        return;
    case ApplyProblem::CopyTargetRefused:
        // In the caption of the update's other advice to the player, as the publisher's mistake it is.
        ShowMessageAbout(label::kPatchGetCopyTargetRefused, ToNarrow(report.subject));
        return;
    }
}

ApplyResult ApplyPatchesAndTell(const UpdateContext& context, const PatchList& list) {
    ApplyReport report;
    // The report is shown before the result returns, so the library's messages come before
    // whatever the caller then shows for the result.
    const ApplyResult result = ApplyPatches(context, list, report);
    ShowApplyReport(report);
    return result;
}

void ShowListFailure(PatchListResult result, ListRefusal refusal, ListSource source) {
    // The result is logged as its number.
    LogUpdate("update check: no update offered, result " + std::to_string(result));
    // No list at the base: there is no update, which is no failure.
    Record(result == NoPatchList && source == ListSource::UpdateBase ? kExitDone : kExitFailed);
    // NoPatchList from the update base records kExitDone and shows kPatchGetNoPatchesAvailable.
    // Every other pairing records kExitFailed.
    Show(ListFailureLabel(result, refusal, source));
}

// Uses the launcher caption, not the error caption, and records no exit code. Callers that report
// a failure record it first.
void ShowMessageAbout(const char* textLabel, const std::string& subject) {
    LogUpdate(std::string("message: ") + textLabel + " (" + subject + ")");
    ShowLabelMessageAbout(textLabel, label::kLauncherCaption, ToWide(subject));
}

void ShowDownloadFailure(DownloadResult result, const std::string& failedFile) {
    // DownloadDone leaves both the exit code and the screen untouched.
    if (result != DownloadDone) Record(kExitFailed);
    switch (result) {
    case DownloadDone: return;
    case NotAdministrator: Show(label::kPatchGetAdministratorRightsRequired); return;
    // The three file messages name failedFile. Any result not listed gets the general download
    // failure.
    case DownloadFileMissing: ShowMessageAbout(label::kPatchGetUpdateFileMissing, failedFile); return;
    case DownloadSignatureMissing: ShowMessageAbout(label::kPatchGetUpdateFileSignatureMissing, failedFile); return;
    case DownloadFileRefused: ShowMessageAbout(label::kPatchGetUpdateFileNotForThisInstallation, failedFile); return;
    default: Show(label::kLauncherPatchDownloadFailed); return;
    }
}

bool ShowApplyResult(ApplyResult result) {
    // The code is recorded before any box appears, so a player who cancels the restart question
    // still leaves kExitRestartNeeded.
    Record(result == ApplyDone ? kExitDone : result == ApplyDoneRestartNeeded ? kExitRestartNeeded : kExitFailed);
    switch (result) {
    case ApplyDone: Show(label::kLauncherPatchSuccessful); return false;
    case ApplyDoneRestartNeeded:
        LogUpdate(std::string("message: ") + label::kLauncherSysRestart);
        // True only for OK. Cancel, or closing the box, means no restart now.
        return ShowLabelMessage(label::kLauncherSysRestart, label::kLauncherCaption, MB_OKCANCEL) == IDOK;
    case ApplyNotAdministrator: Show(label::kPatchGetAdministratorRightsRequired); return false;
    // Any result other than the three above is shown as a patch error.
    default: Show(label::kPatchGetPatchError); return false;
    }
}

bool PlayerWantsUpdate(const UpdateOffer& offer) {
    StringManager& strings = TheStringManager();
    const std::wstring size = ToWide(SizeText(offer.downloadBytes));
    // Without a target version, the question leaves the version out instead of showing an empty
    // one.
    std::wstring text = offer.toVersion.empty()
                            ? FormatText(strings.Get(label::kPatchGetUpdateOfferNoVersion), {size})
                            : FormatText(strings.Get(label::kPatchGetUpdateOffer), {ToWide(offer.toVersion), size});
    // The publisher's own words, shown as they stand (never as a format).
    if (!offer.notes.empty()) text += L"\n\n" + std::wstring(strings.Get(label::kPatchGetUpdateNotes)) + L"\n" +
                                      Utf8ToUtf16(offer.notes);
    // The log names the label, the target version, the size and the number of updates, and says
    // only whether notes exist. The notes themselves are not logged.
    LogUpdate("message: " + std::string(offer.toVersion.empty() ? label::kPatchGetUpdateOfferNoVersion
                                                                  : label::kPatchGetUpdateOffer) +
              " (" + offer.toVersion + ", " + SizeText(offer.downloadBytes) + ", " +
              std::to_string(offer.steps) + " updates, " + (offer.notes.empty() ? "no notes" : "notes") + ")");
    // No exit code is recorded, so declining an update is not told as a failure.
    return ShowTextMessage(text, strings.Get(label::kLauncherCaption), MB_YESNO) == IDYES;
}

void ShowNotEnoughDiskSpace(uint64_t needed, uint64_t free) {
    Record(kExitFailed);
    // The log keeps exact byte counts, while the box shows them rounded up by SizeText.
    LogUpdate(std::string("message: ") + label::kPatchGetNotEnoughDiskSpace + " (needs " + std::to_string(needed) +
              " bytes, " + std::to_string(free) + " free)");
    StringManager& strings = TheStringManager();
    ShowTextMessage(FormatText(strings.Get(label::kPatchGetNotEnoughDiskSpace),
                               {ToWide(SizeText(needed)), ToWide(SizeText(free))}),
                    strings.Get(label::kLauncherCaption));
}

void ShowUpdateStoppedAt(const std::string& version) {
    Record(kExitFailed);
    ShowMessageAbout(label::kPatchGetUpdateStoppedAt, version);
}

void ShowMustRestart() {
    // Records no exit code.
    Show(label::kLauncherMustRestart);
}

void ShowUpdateLeftVersion(const std::string& version) {
    Record(kExitFailed);
    ShowMessageAbout(label::kPatchGetUpdateLeftVersion, version);
}

void ShowUpdateAlreadyTried(const std::string& version) {
    Record(kExitFailed);
    ShowMessageAbout(label::kPatchGetUpdateAlreadyTried, version);
}

void ShowInstallProblem() {
    Record(kExitFailed);
    Show(label::kPatchGetInstallProblem);
}

void ShowUpdateUnavailable() {
    Record(kExitFailed);
    Show(label::kLauncherInternalErrorPatchUnavailable);
}

void ShowVersionTooOld(const std::wstring& required) {
    Record(kExitFailed);
    StringManager& strings = TheStringManager();
    LogUpdate(std::string("message: ") + label::kLauncherCantFindVersionNInstallPatches + " (" + ToNarrow(required) +
              ")");
    // Shown under the launcher's error caption, with the required version exactly as the caller
    // gave it.
    ShowTextMessage(FormatText(strings.Get(label::kLauncherCantFindVersionNInstallPatches), {required}),
                    strings.Get(label::kLauncherLauncherErrorCaption));
}

void ShowInterruptedUpdate(InterruptedUpdate found) {
    // Neither case records an exit code. Only the unresolved journal is shown under the error
    // caption.
    switch (found) {
    case InterruptedUpdate::None: return;
    case InterruptedUpdate::Undone:
        LogUpdate(std::string("message: ") + label::kLauncherInterruptedUpdateUndone);
        ShowLabelMessage(label::kLauncherInterruptedUpdateUndone, label::kLauncherCaption);
        return;
    case InterruptedUpdate::Unresolved:
        LogUpdate(std::string("message: ") + label::kLauncherInterruptedUpdateUnresolved);
        ShowLabelMessage(label::kLauncherInterruptedUpdateUnresolved, label::kLauncherErrorCaption);
        return;
    }
}

void ShowRepairBlockedByInterruptedUpdate() {
    Record(kExitFailed);
    LogUpdate(std::string("message: ") + label::kLauncherRepairAfterInterruptedUpdate);
    ShowLabelMessage(label::kLauncherRepairAfterInterruptedUpdate, label::kLauncherErrorCaption);
}

void ShowManifestFetchProblem(ManifestFetch fetched) {
    // Anything but Fetched records a failure, even a manifest that is simply not published.
    if (fetched != ManifestFetch::Fetched) Record(kExitFailed);
    switch (fetched) {
    case ManifestFetch::Fetched: return;
    case ManifestFetch::NotPublished: Show(label::kLauncherVerifyNoManifest); return;
    case ManifestFetch::ConnectionFailed: Show(label::kFtpErrorCouldNotConnect); return;
    case ManifestFetch::Refused: Show(label::kLauncherVerifyManifestRefused); return;
    }
}

void ShowInstallationWhole() {
    // kExitDone cannot replace a failure recorded earlier in the same run.
    Record(kExitDone);
    Show(label::kLauncherVerifyAllFine);
}

bool PlayerWantsRepair(const VersionManifest& manifest, const std::vector<size_t>& damaged) {
    LogUpdate(std::string("message: ") + label::kLauncherVerifyDamaged + " (" + std::to_string(damaged.size()) +
              " files)");
    StringManager& strings = TheStringManager();
    // FormatText receives the file count as an unsigned value and, as its second argument, the
    // names from NamesOf.
    const std::wstring text =
        FormatText(strings.Get(label::kLauncherVerifyDamaged), {unsigned(damaged.size()), NamesOf(manifest, damaged)});
    const bool agreed = ShowTextMessage(text, strings.Get(label::kLauncherCaption), MB_YESNO) == IDYES;
    // Damaged files left as they are: the installation is not whole.
    if (!agreed) Record(kExitFailed);
    // Agreeing records nothing. The outcome is recorded later by ShowRepairResult.
    return agreed;
}

bool PlayerWantsCheck() {
    // Records no exit code, whatever the answer.
    return AskYesNo(label::kLauncherVerifyOffer);
}

void ShowRepairResult(bool repaired) {
    Record(repaired ? kExitDone : kExitFailed);
    Show(repaired ? label::kLauncherRepairDone : label::kLauncherRepairFailed);
}
