// The update run states: ask the update service for a patch list, then download and apply it, or hand
// the whole update to a launcher running from the temporary folder when the launcher's own files are to
// be replaced. Each outcome ends in one message.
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
    if (!PlayerWantsUpdate()) return Menu;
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

    const std::string versionBefore = InstalledVersionIn(context);
    std::string failedFile;
    const DownloadResult downloaded = DownloadPatches(context, list, &failedFile);
    if (downloaded != DownloadDone) {
        ShowDownloadFailure(downloaded, failedFile);
        return AfterSession();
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
            return AfterSession();
        }
        ClearRefusedUpdateLists();
        ShowApplyResult(applied);
        return AfterSession();
    }
    case ApplyDoneRestartNeeded:
        ForgetRefusedListsIfVersionChanged(context, versionBefore);
        if (ShowApplyResult(applied)) RestartWindows();
        return Exit;
    case ApplyNotAdministrator: ShowApplyResult(applied); return AfterSession();
    default:
        ShowApplyResult(applied);
        // A file the patch could not deal with may be damaged: where a repair can help, it is offered.
        OfferRepairAfterFailedUpdate(context);
        return AfterSession();
    }
}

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
