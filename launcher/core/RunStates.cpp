// The launcher's state machine with its real handlers, the two small handlers of its own (menu and
// uninstall).
#include "launcher/core/RunStates.h"

#include <windows.h>
#include <shellapi.h>

#include "launcher/app/Guards.h"
#include "launcher/core/Startup.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/launch/GameLaunch.h"
#include "launcher/ui/MainWindow.h"
#include "launcher/update/flow/UpdateStates.h"

using enum RunState;

namespace {

// The installer's maintenance program, in the system folder.
constexpr wchar_t kInstallerName[] = L"\\msiexec.exe";

RunStateTable LauncherHandlers() {
    RunStateTable table;
    table[Launch] = LaunchGameState;
    table[GetPatch] = GetPatchState;
    table[Menu] = MenuState;
    table[Uninstall] = UninstallState;
    table[CheckForUpdates] = CheckForUpdatesState;
    return table;
}

// Found through the system folder: Windows need not live in C:\WINDOWS, and a fixed path there could name a
// folder that someone else made. Empty when the folder cannot be read.
std::wstring InstallerProgram() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder, length) + kInstallerName;
}

// Another launcher shows its menu: bring that one forward instead of opening a second. Between its
// windows there may be none to find; then nothing is shown.
void BringOtherMenuForward() {
    HWND other = FindWindowW(kMenuDialogClass, nullptr);
    if (other == nullptr) return;
    ShowWindow(other, SW_SHOW);
    SetForegroundWindow(other);
}

}  // namespace

// An instance started with "-update" just ends: the update helper that started it opens the installed
// launcher's menu again, with the rights of the user who started the update.
void RunStates(RunState first) {
    RunStateLoop(first, LauncherHandlers());
}

RunState MenuState() {
    if (!AcquireUiGuard()) {
        // The guard handle stays open until this launcher ends.
        BringOtherMenuForward();
        return Exit;
    }
    const RunState next = RunMainWindow();
    ReleaseUiGuard();
    return next;
}

RunState UninstallState() {
    const std::wstring program = InstallerProgram();
    const std::wstring parameters = L"/i " + TheProductSettings().GetPackage();
    if (!program.empty()) ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), L".", SW_SHOWNORMAL);
    return Exit;
}
