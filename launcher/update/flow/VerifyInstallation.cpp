#include "launcher/update/flow/VerifyInstallation.h"

#include <windows.h>

#include "launcher/update/flow/UpdateMessages.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/repair/InstallationRepair.h"
#include "launcher/update/repair/ManifestSource.h"
#include "patchkit/PatchJournal.h"

namespace {

void Trace(const std::string& text) {
    OutputDebugStringA(("verify: " + text + "\n").c_str());
    LogUpdate("verify: " + text);
}

// An interrupted update that could not be undone left its journal and the files it set aside: the only way
// back from it, which a repair's own commit would clear. The player is told, and nothing is checked.
bool InterruptedUpdateInTheWay(const std::wstring& root) {
    if (!JournalStandsIn(root)) return false;
    Trace("an interrupted update's journal stands in the way");
    ShowRepairBlockedByInterruptedUpdate();
    return true;
}

// Checks the files, shows the result and repairs after the player's Yes.
void CheckAndRepair(const UpdateContext& context, const VersionManifest& manifest) {
    const std::wstring& root = context.installation;
    std::vector<size_t> damaged;
    {
        PatchProgressDialog progress(*context.texts);
        progress.Create();
        if (!FindDamagedFiles(root, manifest, &progress, damaged)) return;  // cancelled: nothing to say
    }
    Trace(std::to_string(damaged.size()) + " of " + std::to_string(manifest.files.size()) +
          " files damaged or missing");
    if (damaged.empty()) {
        ShowInstallationWhole();
        return;
    }
    if (!PlayerWantsRepair(manifest, damaged)) return;
    std::string failure;
    bool repaired = false;
    {
        PatchProgressDialog progress(*context.texts);
        progress.Create();
        repaired = RepairFiles(root, manifest, damaged, &progress, failure);
    }
    Trace(repaired ? "repaired" : failure);
    ShowRepairResult(repaired);
}

const char* ManifestFetchName(ManifestFetch fetched) {
    switch (fetched) {
    case ManifestFetch::Fetched: return "fetched";
    case ManifestFetch::NotPublished: return "not published";
    case ManifestFetch::ConnectionFailed: return "connection failed";
    case ManifestFetch::Refused: return "refused";
    }
    return "?";
}

ManifestFetch FetchInstalledManifest(const UpdateContext& context, VersionManifest& manifest) {
    ConnectingDialog connecting(*context.texts);
    const ManifestFetch fetched = FetchVersionManifest(context, context.product, manifest);
    Trace("manifest of " + context.product.version + ": " + ManifestFetchName(fetched));
    return fetched;
}

}  // namespace

void VerifyInstallation(const UpdateContext& context) {
    const std::wstring& root = context.installation;
    if (root.empty()) {
        ShowInstallProblem();
        return;
    }
    if (InterruptedUpdateInTheWay(root)) return;
    VersionManifest manifest;
    const ManifestFetch fetched = FetchInstalledManifest(context, manifest);
    if (fetched != ManifestFetch::Fetched) {
        ShowManifestFetchProblem(fetched);
        return;
    }
    CheckAndRepair(context, manifest);
}

void OfferRepairAfterFailedUpdate(const UpdateContext& context) {
    const std::wstring& root = context.installation;
    if (root.empty() || InterruptedUpdateInTheWay(root)) return;
    VersionManifest manifest;
    // Offered only where a repair can be done; otherwise the failure stays as it was reported.
    if (FetchInstalledManifest(context, manifest) != ManifestFetch::Fetched) return;
    if (!PlayerWantsCheck()) return;
    CheckAndRepair(context, manifest);
}
