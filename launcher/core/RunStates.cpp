// The launcher's state machine with its real handlers, the two small handlers of its own (menu and
// uninstall) and the message pump that long waits use.
#include "launcher/core/RunStates.h"

#include <windows.h>
#include <shellapi.h>

#include "launcher/core/Guards.h"
#include "launcher/text/ProductSettings.h"

namespace {

constexpr wchar_t kDialogClassName[] = L"RTS_GAME_LAUNCHER";
// The installer's maintenance program, in the system folder.
constexpr wchar_t kInstallerName[] = L"\\msiexec.exe";

RunStateTable LauncherHandlers() {
    RunStateTable table;
    table.handlers[Launch] = LaunchGameState;
    table.handlers[GetPatch] = GetPatchState;
    table.handlers[Menu] = MenuState;
    table.handlers[Uninstall] = UninstallState;
    table.handlers[CheckForUpdates] = CheckForUpdatesState;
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
    HWND other = FindWindowW(kDialogClassName, nullptr);
    if (other == nullptr) return;
    ShowWindow(other, SW_SHOW);
    SetForegroundWindow(other);
}

}  // namespace

// An instance started with "-update" just ends: the update helper that started it opens the installed
// launcher's menu again, with the rights of the user who started the update.
void RunStates(int first) { RunStateLoop(first, LauncherHandlers()); }

int MenuState() {
    if (!AcquireUiGuard()) {
        // The guard handle stays open until this launcher ends.
        BringOtherMenuForward();
        return Exit;
    }
    const int next = RunMainWindow();
    ReleaseUiGuard();
    return next;
}

int UninstallState() {
    const std::wstring program = InstallerProgram();
    const std::wstring parameters = L"/i " + TheProductSettings().GetPackage();
    if (!program.empty()) ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), L".", SW_SHOWNORMAL);
    return Exit;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
