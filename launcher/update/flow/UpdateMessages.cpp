#include "launcher/update/flow/UpdateMessages.h"

#include "launcher/app/Messages.h"
#include "launcher/config/TextConversion.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/progress/UpdateLog.h"

namespace {

void Show(const char* textLabel) {
    LogUpdate(std::string("message: ") + textLabel);
    ShowLabelMessage(textLabel, label::kLauncherCaption);
}

const char* ListFailureLabel(PatchListResult result, ListSource source) {
    switch (result) {
    case RefusedPatchList: return label::kPatchGetUpdateNotForThisInstallation;
    case PublisherKeyNotUsable: return label::kPatchGetPublisherKeyNotUsable;
    default: break;
    }
    if (source == ListSource::LocalBundle) return label::kLauncherInternalErrorPatchUnavailable;
    switch (result) {
    case NoPatchList: return label::kPatchGetNoPatchesAvailable;
    case ConnectionFailed: return label::kFtpErrorCouldNotConnect;
    default: return label::kLauncherInternalErrorPatchUnavailable;
    }
}

}  // namespace

void ShowListFailure(PatchListResult result, ListSource source) {
    LogUpdate("update check: no update offered, result " + std::to_string(result));
    Show(ListFailureLabel(result, source));
}

void ShowMessageAbout(const char* textLabel, const std::string& subject) {
    LogUpdate(std::string("message: ") + textLabel + " (" + subject + ")");
    ShowLabelMessageAbout(textLabel, label::kLauncherCaption, ToWide(subject));
}

void ShowDownloadFailure(DownloadResult result, const std::string& failedFile) {
    switch (result) {
    case DownloadDone: return;
    case NotAdministrator: Show(label::kPatchGetAdministratorRightsRequired); return;
    case DownloadFileMissing: ShowMessageAbout(label::kPatchGetUpdateFileMissing, failedFile); return;
    case DownloadFileRefused: ShowMessageAbout(label::kPatchGetUpdateFileNotForThisInstallation, failedFile); return;
    default: Show(label::kLauncherPatchDownloadFailed); return;
    }
}

bool ShowApplyResult(ApplyResult result) {
    switch (result) {
    case ApplyDone: Show(label::kLauncherPatchSuccessful); return false;
    case ApplyDoneRestartNeeded:
        LogUpdate(std::string("message: ") + label::kLauncherSysRestart);
        return ShowLabelMessage(label::kLauncherSysRestart, label::kLauncherCaption, MB_OKCANCEL) == IDOK;
    case ApplyNotAdministrator: Show(label::kPatchGetAdministratorRightsRequired); return false;
    default: Show(label::kPatchGetPatchError); return false;
    }
}

void ShowInstallProblem() {
    Show(label::kPatchGetInstallProblem);
}

void ShowUpdateUnavailable() {
    Show(label::kLauncherInternalErrorPatchUnavailable);
}

void ShowVersionTooOld(const std::wstring& required) {
    StringManager& strings = TheStringManager();
    LogUpdate(std::string("message: ") + label::kLauncherCantFindVersionNInstallPatches + " (" + ToNarrow(required) +
              ")");
    ShowTextMessage(FormatText(strings.Get(label::kLauncherCantFindVersionNInstallPatches), {required}),
                    strings.Get(label::kLauncherLauncherErrorCaption));
}
