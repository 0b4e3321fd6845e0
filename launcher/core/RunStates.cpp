// The launcher's state machine with its real handlers, the two small handlers of its own (menu and
// uninstall) and the relaunch after an update run.
#include "launcher/core/RunStates.h"

#include <windows.h>
#include <shellapi.h>

#include "launcher/config/GameConfig.h"
#include "launcher/config/Paths.h"
#include "launcher/app/Guards.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/launch/GameLaunch.h"
#include "launcher/text/ProductSettings.h"
#include "launcher/ui/MainWindow.h"
#include "launcher/update/UpdateStates.h"

using enum RunState;

namespace {

constexpr wchar_t kDialogClassName[] = L"RTS_GAME_LAUNCHER";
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

// The instance that an update hand-over brought up ran from a temporary folder: hand the player back to
// the installed launcher's menu. A failure is not reported.
void RelaunchInstalledLauncher() {
    const std::wstring program = CombinePath(TheGameConfig().InstallPath(), L"IVL3EP1.exe");
    const std::wstring quoted = L"\"" + program + L"\"";
    ShellExecuteW(nullptr, L"open", quoted.c_str(), L"-ui", nullptr, SW_SHOWNORMAL);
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
    HWND other = FindWindowW(kDialogClassName, nullptr);
    if (other == nullptr) return;
    ShowWindow(other, SW_SHOW);
    SetForegroundWindow(other);
}

}  // namespace

void RunStates(RunState first) {
    RunStateLoop(first, LauncherHandlers());
    if (TheApp().updateMode) RelaunchInstalledLauncher();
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
