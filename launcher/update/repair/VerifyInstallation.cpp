#include "launcher/update/repair/VerifyInstallation.h"

#include <windows.h>

#include "launcher/app/Messages.h"
#include "launcher/config/TextConversion.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/repair/InstallationRepair.h"
#include "launcher/update/repair/ManifestSource.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/progress/UpdateLog.h"
#include "patchkit/PatchJournal.h"
#include "launcher/resources/TextLabels.h"

namespace {

// The message names this many files; a longer list ends in "...".
constexpr size_t kNamesShown = 12;

void Trace(const std::string& text) {
    OutputDebugStringA(("verify: " + text + "\n").c_str());
    LogUpdate("verify: " + text);
}

// An interrupted update that could not be undone left its journal and the files it set aside: the only way
// back from it, which a repair's own commit would clear. The player is told, and nothing is checked.
bool InterruptedUpdateInTheWay(const std::wstring& root) {
    if (!JournalStandsIn(root)) return false;
    ShowLabelMessage(label::kLauncherRepairAfterInterruptedUpdate, label::kLauncherErrorCaption);
    return true;
}

bool ShowFetchProblem(ManifestFetch result) {
    switch (result) {
    case ManifestFetch::Fetched: return false;
    case ManifestFetch::NotPublished:
        ShowLabelMessage(label::kLauncherVerifyNoManifest, label::kLauncherCaption);
        break;
    case ManifestFetch::ConnectionFailed:
        ShowLabelMessage(label::kFtpErrorCouldNotConnect, label::kLauncherCaption);
        break;
    case ManifestFetch::Refused:
        ShowLabelMessage(label::kLauncherVerifyManifestRefused, label::kLauncherCaption);
        break;
    }
    return true;
}

std::wstring NamesOf(const VersionManifest& manifest, const std::vector<size_t>& damaged) {
    std::wstring names;
    for (size_t n = 0; n < damaged.size() && n < kNamesShown; ++n)
        names += ToWide(manifest.files[damaged[n]].path) + L"\n";
    if (damaged.size() > kNamesShown) names += L"...\n";
    return names;
}

bool PlayerWantsRepair(const VersionManifest& manifest, const std::vector<size_t>& damaged) {
    StringManager& strings = TheStringManager();
    const std::wstring text =
        FormatText(strings.Get(label::kLauncherVerifyDamaged), {unsigned(damaged.size()), NamesOf(manifest, damaged)});
    return ShowTextMessage(text, strings.Get(label::kLauncherCaption), MB_YESNO) == IDYES;
}

// Checks the files, shows the result and repairs after the player's Yes.
void CheckAndRepair(const std::wstring& root, const VersionManifest& manifest) {
    std::vector<size_t> damaged;
    {
        PatchProgressDialog progress;
        progress.Create();
        if (!FindDamagedFiles(root, manifest, &progress, damaged)) return;  // cancelled: nothing to say
    }
    if (damaged.empty()) {
        ShowLabelMessage(label::kLauncherVerifyAllFine, label::kLauncherCaption);
        return;
    }
    if (!PlayerWantsRepair(manifest, damaged)) return;
    std::string failure;
    bool repaired = false;
    {
        PatchProgressDialog progress;
        progress.Create();
        repaired = RepairFiles(root, manifest, damaged, &progress, failure);
    }
    if (!repaired) Trace(failure);
    ShowLabelMessage(repaired ? label::kLauncherRepairDone : label::kLauncherRepairFailed, label::kLauncherCaption);
}

ManifestFetch FetchInstalledManifest(const UpdateContext& context, VersionManifest& manifest) {
    ConnectingDialog connecting;
    return FetchVersionManifest(context, context.product, manifest);
}

}  // namespace

void VerifyInstallation(const UpdateContext& context) {
    const std::wstring& root = context.installation;
    if (root.empty()) {
        ShowLabelMessage(label::kPatchGetInstallProblem, label::kLauncherCaption);
        return;
    }
    if (InterruptedUpdateInTheWay(root)) return;
    VersionManifest manifest;
    if (ShowFetchProblem(FetchInstalledManifest(context, manifest))) return;
    CheckAndRepair(root, manifest);
}

void OfferRepairAfterFailedUpdate(const UpdateContext& context) {
    const std::wstring& root = context.installation;
    if (root.empty() || InterruptedUpdateInTheWay(root)) return;
    VersionManifest manifest;
    // Offered only where a repair can be done; otherwise the failure stays as it was reported.
    if (FetchInstalledManifest(context, manifest) != ManifestFetch::Fetched) return;
    if (ShowLabelMessage(label::kLauncherVerifyOffer, label::kLauncherCaption, MB_YESNO) != IDYES) return;
    CheckAndRepair(root, manifest);
}
