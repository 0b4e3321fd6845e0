// The update run states: ask the update service for a patch list, then download and apply it, and the
// list of each version it leads to after it, or hand the whole update to a launcher running from the
// temporary folder when the launcher's own files are to be replaced. Each outcome ends in one message; a
// run of several updates that stops part-way first says which version it reached.
#include "launcher/update/flow/UpdateStates.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "base/FolderRightsWin.h"
#include "base/ScopedWin.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/install/GameConfig.h"
#include "launcher/install/Paths.h"
#include "launcher/launch/CProcess.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/flow/RefusedUpdate.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/flow/UpdateMessages.h"
#include "launcher/update/flow/UpdateOffer.h"
#include "launcher/update/flow/VerifyInstallation.h"
#include "launcher/update/list/PatchListReader.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/repair/ManifestSource.h"

using enum RunState;

namespace {

constexpr wchar_t kUpdateHelper[] = L"LauncherSupport.dat";

// A list that was applied once and left the installed version as it was is not offered again (the loop
// guard, RefusedUpdate.h); true when the list is such a one, and the player has been told.
bool RefusedAsLoop(const UpdateContext& context, const PatchList& list) {
    const std::string& installed = context.product.version;
    if (!IsRefusedUpdateList(list.digest, installed)) return false;
    LogUpdate("update: this list left the installed version unchanged before; not offered again");
    ShowUpdateAlreadyTried(installed);
    return true;
}

// The lists remembered by the loop guard belong to the version they were refused at.
void ForgetRefusedListsIfVersionChanged(const UpdateContext& context, const std::string& versionBefore) {
    if (InstalledVersionIn(context) != versionBefore) ClearRefusedUpdateLists();
}

// Windows Vista and later keep programs from replacing their own files: the update always runs from a copy.
bool SystemNeedsHandOver() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version)) return false;
    return version.dwMajorVersion >= 6;
}

std::wstring RunningProgramPath() {
    wchar_t path[520] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, 520);
    return (length > 0 && length < 520) ? std::wstring(path, length) : std::wstring();
}

bool RunsFromTemporaryFolder(const std::wstring& program, const std::wstring& temp) {
    return !temp.empty() && _wcsnicmp(program.c_str(), temp.c_str(), temp.size()) == 0;
}

// The context of the next update of a run: the same installation at the version the last one left.
UpdateContext AtVersion(const UpdateContext& context, const std::string& version) {
    UpdateContext next = context;
    next.product.version = version;
    return next;
}

// The question covers the whole way: each list that names the version it leads to is followed by that
// version's list, as far as the lists go. A list further on that cannot be had ends the look-ahead only;
// the run itself asks for each list again once the one before it is installed.
UpdateOffer OfferFor(const UpdateContext& context, const PatchList& first) {
    UpdateOffer offer;
    AddToOffer(offer, first, context.product.language);
    std::string version = first.claims.toVersion;
    while (!version.empty() && offer.steps < kMaxUpdatesInARun) {
        PatchList next;
        if (QueryPatchList(AtVersion(context, version), next) != PatchesAvailable) break;
        AddToOffer(offer, next, context.product.language);
        version = next.claims.toVersion;
    }
    LogUpdate("update check: " + std::to_string(offer.steps) + " updates on the way to version " +
              (offer.toVersion.empty() ? std::string("(not named)") : offer.toVersion) + ", " +
              std::to_string(offer.downloadBytes) + " bytes to download");
    return offer;
}

// Room on the installation's drive for what the list downloads (the stored files live there too): the
// space this user may fill, as Windows counts it under disk quotas. A drive that cannot be asked is not
// held against the update.
struct DiskRoom {
    uint64_t needed = 0;
    uint64_t free = 0;
    bool enough = true;
};

DiskRoom RoomForDownload(const UpdateContext& context, const PatchList& list) {
    DiskRoom room;
    room.needed = DownloadBytes(list);
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW((context.installation + L"\\").c_str(), &available, nullptr, nullptr)) return room;
    room.free = available.QuadPart;
    room.enough = room.free >= room.needed;
    if (!room.enough)
        LogUpdate("update: " + std::to_string(room.needed) + " bytes to download, " + std::to_string(room.free) +
                  " free on the installation's drive");
    return room;
}

// One update of a run: downloaded, applied and told. Installed: the version changed and the run may go
// on to the next list; anything else has been told to the player and ends the run.
enum class StepEnd { Installed, Ended, EndedRestartOffered };

StepEnd RunOneUpdate(const UpdateContext& context, const PatchList& list, bool laterStep);

}  // namespace

RunState CheckForUpdatesState() {
    const UpdateContext context = MakeUpdateContext();
    PatchList list;
    const PatchListResult result = QueryPatchList(context, list);
    if (result != PatchesAvailable) {
        ShowListFailure(result, list.refusal, ListSource::UpdateBase);
        return Menu;
    }
    if (RefusedAsLoop(context, list)) return Menu;
    if (const DiskRoom room = RoomForDownload(context, list); !room.enough) {
        ShowNotEnoughDiskSpace(room.needed, room.free);
        return Menu;
    }
    if (!PlayerWantsUpdate(OfferFor(context, list))) return Menu;
    return RunPatchSession(context, list);
}

RunState GetPatchState() {
    const UpdateContext context = MakeUpdateContext();
    PatchList list;
    const PatchListResult result = QueryPatchList(context, list);
    if (result != PatchesAvailable) {
        ShowListFailure(result, list.refusal, ListSource::UpdateBase);
        return Exit;
    }
    if (RefusedAsLoop(context, list)) return Exit;
    return RunPatchSession(context, list);
}

namespace {

// A launcher started with "-update" was brought up by the update helper, which waits for it and then
// opens the installed launcher's menu with the rights of the user who started the update: this one, which
// may run elevated, never shows the menu itself.
RunState AfterSession() {
    return TheApp().updateMode || TheApp().quiet ? Exit : Menu;
}

}  // namespace

RunState RunPatchSession(const UpdateContext& context, const PatchList& list) {
    // Both return only in a launcher that already runs as the hand-over's copy.
    if (list.Contains(OpPatchSelf)) RelaunchForUpdate(true);
    if (SystemNeedsHandOver()) RelaunchForUpdate(false);
    // Every stage works in the installation by its full path, whatever folder this launcher was started in.
    const DWORD attributes = GetFileAttributesW(context.installation.c_str());
    if (context.installation.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ShowInstallProblem();
        return AfterSession();
    }

    // One update after another, each from the version the one before left, until no further list is
    // offered: the player gets the newest version in one run.
    UpdateContext step = context;
    PatchList current = list;
    for (size_t done = 0;; ++done) {
        const StepEnd end = RunOneUpdate(step, current, done > 0);
        if (end == StepEnd::EndedRestartOffered) return Exit;
        if (end == StepEnd::Ended) return AfterSession();
        const std::string reached = InstalledVersionIn(step);
        step = AtVersion(step, reached);
        PatchList next;
        const PatchListResult result =
            done + 1 < kMaxUpdatesInARun ? QueryPatchList(step, next) : NoPatchList;
        if (result == NoPatchList) break;
        if (result != PatchesAvailable) {
            ShowUpdateStoppedAt(reached);
            ShowListFailure(result, next.refusal, ListSource::UpdateBase);
            return AfterSession();
        }
        if (IsRefusedUpdateList(next.digest, reached)) break;  // tried before at this version
        LogUpdate("update: version " + reached + " has an update too; going on");
        // Returns only in the hand-over's copy, which may replace the launcher's files.
        if (next.Contains(OpPatchSelf)) RelaunchForUpdate(true);
        current = std::move(next);
    }
    ShowApplyResult(ApplyDone);
    return AfterSession();
}

namespace {

StepEnd RunOneUpdate(const UpdateContext& context, const PatchList& list, bool laterStep) {
    const std::string versionBefore = InstalledVersionIn(context);
    // What a later update of the run says first: how far the run came.
    const auto stopped = [&] {
        if (laterStep) ShowUpdateStoppedAt(versionBefore);
    };
    if (const DiskRoom room = RoomForDownload(context, list); !room.enough) {
        stopped();
        ShowNotEnoughDiskSpace(room.needed, room.free);
        return StepEnd::Ended;
    }
    std::string failedFile;
    const DownloadResult downloaded = DownloadPatches(context, list, &failedFile);
    if (downloaded != DownloadDone) {
        stopped();
        ShowDownloadFailure(downloaded, failedFile);
        return StepEnd::Ended;
    }

    const ApplyResult applied = ApplyPatchesAndTell(context, list);
    switch (applied) {
    case ApplyDone: {
        // Applied in full, yet the newest SKU definition file still names the old version: every later
        // check would offer the same update again.
        const std::string versionAfter = InstalledVersionIn(context);
        LogUpdate("update: applied; installed version before " + versionBefore + ", after " + versionAfter);
        if (versionAfter == versionBefore) {
            RefuseUpdateList(list.digest, versionAfter);
            ShowUpdateLeftVersion(versionAfter);
            return StepEnd::Ended;
        }
        ClearRefusedUpdateLists();
        return StepEnd::Installed;
    }
    case ApplyDoneRestartNeeded:
        // The run goes on after the restart, with the next update check.
        ForgetRefusedListsIfVersionChanged(context, versionBefore);
        if (ShowApplyResult(applied)) RestartWindows();
        return StepEnd::EndedRestartOffered;
    case ApplyNotAdministrator: ShowApplyResult(applied); return StepEnd::Ended;
    default:
        stopped();
        ShowApplyResult(applied);
        // A file the patch could not deal with may be damaged: where a repair can help, it is offered.
        OfferRepairAfterFailedUpdate(context);
        return StepEnd::Ended;
    }
}

}  // namespace

namespace {

// The helper brings up a copy of this program (elevated where the player's rights are short) in this
// current folder, with the request and the switches passed on (the update base, the diagnostic log; see
// LauncherApp::HandOverSwitches); this launcher ends. The helper is started by its full path beside this
// program, never looked up. A script's run ("-quiet") waits for the helper and ends with the copy's exit
// code, which the helper passes on, unless the update replaces this program: a running program's file
// cannot be replaced, so that run ends at once with kExitHandedOver and the copy's log tells the rest.
void HandOverToHelper(const wchar_t* request, bool replacesLauncher) {
    const std::wstring arguments =
        L"\"" + RunningProgramPath() + L"\" " + request + L" " + TheApp().HandOverSwitches(TheApp().GetUpdateBaseUrl());
    LogUpdate("hand-over: " + ToNarrow(request));
    CProcess helper;
    const bool started = helper.Create(GetExeDirectory() + L"\\" + kUpdateHelper, arguments.c_str());
    int exitCode = kExitDone;
    if (TheApp().quiet) {
        std::optional<DWORD> helperCode;
        if (!started)
            exitCode = kExitFailed;
        else if (replacesLauncher)
            exitCode = kExitHandedOver;
        else
            exitCode = helper.WaitForEnd(helperCode) && helperCode ? static_cast<int>(*helperCode) : kExitFailed;
        LogUpdate("hand-over: ends with exit code " + std::to_string(exitCode));
    }
    helper.Close();
    ExitProcess(static_cast<UINT>(exitCode));
}

// The copy that the helper brought up never hands over again: elevated as another administrator it sees
// that administrator's temporary folder, not the one it runs from.
bool IsHandedOverCopy() {
    return TheApp().updateMode || RunsFromTemporaryFolder(RunningProgramPath(), GetTemporaryFolder());
}

}  // namespace

void RelaunchForUpdate(bool replacesLauncher) {
    if (IsHandedOverCopy()) return;
    HandOverToHelper(L"-update -getPatch", replacesLauncher);
}

void RelaunchForVerifyIfNeeded() {
    // A repair writes into the installation: where the player's own rights cannot, the check and the
    // repair run in a copy that the helper brings up with the rights it needs, as an update does.
    if (IsHandedOverCopy() || !SystemNeedsHandOver()) return;
    const std::wstring installation = TheGameConfig().InstallPath();
    if (installation.empty() || OwnUserCanWriteFolder(installation)) return;
    HandOverToHelper(L"-update -verify", false);
}

void RestartWindows() {
    HANDLE rawToken = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) {
        ScopedHandle token(rawToken);
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(rawToken, FALSE, &privileges, 0, nullptr, nullptr);
    }
    if (!ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED)) {
        ShowMustRestart();
        ExitProcess(0);
    }
    // The system is shutting down: let this thread's windows answer until it ends them.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
