// Start-up of the launcher, in this order: command line, working folder, marker window, language pack,
// base-game check, dialog class, replay folder, an update interrupted in its commit undone, the copies an
// earlier update kept for a system start removed once that start has used them, then the local patch
// procedure or the run states. The
// common controls are loaded by the first dialog that shows them.
#include "launcher/core/Startup.h"

#include <string>

#include "launcher/app/LauncherApp.h"
#include "launcher/app/Messages.h"
#include "launcher/core/RunStates.h"
#include "launcher/files/FileSystem.h"
#include "launcher/install/GameConfig.h"
#include "launcher/install/Paths.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/FolderListing.h"
#include "launcher/platform/Registry.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/resources/ResourceIds.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/apply/InterruptedUpdate.h"
#include "launcher/update/flow/ApplyLocalPatches.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/flow/UpdateMessages.h"
#include "launcher/update/flow/UpdateStates.h"
#include "launcher/update/flow/VerifyInstallation.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/store/DeferredCopies.h"

namespace {

constexpr WORD kLauncherIconId = IDI_LAUNCHER;
constexpr size_t kNoBaseGameChars = 512;

HINSTANCE AppInstance() {
    return static_cast<HINSTANCE>(TheApp().instance);
}

void MakeCurrentFolder(const std::wstring& folder) {
    SetCurrentDirectoryW(folder.c_str());
}

// A launcher that changes the installation (the update hand-over's copy, a local patch list) takes the
// installation from the registry and makes it the current folder: the folder it was started in, or its
// own, belongs to whoever started it. Without an installation path nothing can be patched: say so in the
// player's language and stop.
bool UseInstallPathForUpdate() {
    const std::wstring installPath = TheGameConfig().InstallPath();
    if (installPath.empty() || !SetCurrentDirectoryW(installPath.c_str())) {
        TheApp().launcherDir = GetExeDirectory();
        MakeCurrentFolder(TheApp().launcherDir);
        CheckLanguagePacks(
            TheApp().launcherDir);  // only for the message's language; a missing pack has shown its own message
        ShowLabelMessage(label::kPatchGetInstallProblem, label::kLauncherCaption);
        return false;
    }
    return true;
}

// The first rule that applies decides; false after a start-up failure.
bool SetWorkingFolder() {
    LauncherApp& app = TheApp();
    if (app.updateMode) {
        // The copy's own folder holds only the copy: language packs and SKU files are the installation's.
        if (!UseInstallPathForUpdate()) return false;
        app.launcherDir = TheGameConfig().InstallPath();
        if (app.launcherDir.back() != L'\\') app.launcherDir += L'\\';
        return true;
    }
    if (!app.applyPatch.empty()) return UseInstallPathForUpdate();
    app.launcherDir = GetExeDirectory();
    MakeCurrentFolder(app.launcherDir);
    return true;
}

// The three files are tested in this order; the first missing one decides.
bool BaseGameFilesPresent(const std::wstring& installPath) {
    return FileExistsIn(installPath, L"ivl3.exe") &&
           FileExistsIn(installPath + L"\\RetailExe\\1.0\\", L"ivl3game.dat") &&
           FileExistsIn(installPath + L"\\Core\\1.0\\", L"Shaders.big");
}

void ShowNoBaseGame() {
    // The text is a translation used as a format: only the checked formatter may expand it.
    const std::wstring text = FormatText(TheStringManager().Get(label::kLauncherNoBaseGame), {}, kNoBaseGameChars);
    ShowTextMessage(text, L"");
}

std::wstring CurrentFolder() {
    wchar_t current[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    return length > 0 && length < MAX_PATH ? std::wstring(current) : std::wstring();
}

void Dispatch(InterruptedUpdate interrupted) {
    const LauncherApp& app = TheApp();
    if (!app.applyPatch.empty()) {
        ApplyLocalPatches();
        return;
    }
    if (app.verify) {
        // A repair commits under the same journal: an interrupted one is resolved first, or nothing is done.
        if (interrupted == InterruptedUpdate::Unresolved) {
            TheApp().exitCode = kExitFailed;
            return;
        }
        RelaunchForVerifyIfNeeded();
        VerifyInstallation(MakeUpdateContext());
        return;
    }
    RunState first = app.FirstRunState();
    // A game is never started on an installation that an interrupted update left half moved; from the
    // menu the player can check for updates, which finishes the work.
    if (interrupted == InterruptedUpdate::Unresolved && first == RunState::Launch) first = RunState::Menu;
    RunStates(first);
}

}  // namespace

// Win32s, the 95 family, NT 4 and Windows 2000 are refused; any platform not known here is let through.
bool IsSupportedVersion(DWORD platformId, DWORD major, DWORD minor) {
    switch (platformId) {
    case VER_PLATFORM_WIN32s:
    case VER_PLATFORM_WIN32_WINDOWS: return false;
    case VER_PLATFORM_WIN32_NT:
        if (major <= 4) return false;
        return !(major == 5 && minor == 0);
    default: return true;
    }
}

bool IsSupportedOs() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    return IsSupportedVersion(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
}

int RunLauncher(HINSTANCE instance) {
    LauncherApp& app = TheApp();
    app.instance = instance;
    // The process command line lives as long as the process, so the tokens may point into it.
    app.SplitCommandLine(GetCommandLineW());
    SetQuietMessages(app.quiet);
    if (!SetWorkingFolder()) return -1;
    ConfigureUpdateLog(app.logUpdate, TheGameConfig().InstallPath());
    CreateMarkerWindow("Ivl3");
    if (!CheckLanguagePacks(TheApp().launcherDir)) return -1;
    if (!VerifyBaseGame()) return -1;
    RegisterDialogClass();
    CreateReplayFolder();
    // Whatever the switches: before any game starts or the menu shows, and before an update looks.
    const InterruptedUpdate interrupted = ResolveInterruptedUpdate(CurrentFolder(), TheGameConfig().InstallPath());
    ShowInterruptedUpdate(interrupted);
    // Copies kept for work at a system start are not needed once that start has come and gone.
    RemoveUsedDeferredCopies(FullFolderPath(TheGameConfig().InstallPath()));
    Dispatch(interrupted);
    if (app.getPatch || app.verify || !app.applyPatch.empty())
        LogUpdate("launcher: ends with exit code " + std::to_string(app.exitCode));
    return app.exitCode;
}

// The base game is installed when its key names a folder, machine-wide or else the user's, that holds
// its program, its game data and its shaders.
bool VerifyBaseGame() {
    std::wstring installPath;
    const bool found = ReadRegText(HKEY_LOCAL_MACHINE, kBaseGameKey, L"InstallPath", installPath) ||
                       ReadRegText(HKEY_CURRENT_USER, kBaseGameKey, L"InstallPath", installPath);
    if (found && BaseGameFilesPresent(installPath)) return true;
    ShowNoBaseGame();
    return false;
}

// The main window's dialog template names this class, so a second launcher can find an open menu by it.
void RegisterDialogClass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = DefDlgProcW;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = AppInstance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    windowClass.lpszClassName = kMenuDialogClass;
    // A registered class owns its brush; one that was not registered is ours to delete.
    if (RegisterClassExW(&windowClass) == 0) DeleteObject(windowClass.hbrBackground);
}

// Only the last level is created: without the user-data folder there is no replay folder either.
void CreateReplayFolder() {
    const std::wstring userData = GetUserDataFolder();
    if (userData.empty()) return;  // no documents folder to build on
    const std::wstring replays = CombinePath(userData, TheGameConfig().ReplayFolderName());
    if (!replays.empty()) FileSystem::CreateFolder(replays);
}

// A hidden window whose class and title other programs may look for while this launcher runs. It is never
// shown and lives until the process ends.
void CreateMarkerWindow(const char* suffix) {
    const std::wstring name = L"launcher_" + ToWide(suffix != nullptr ? suffix : "");
    HINSTANCE instance = AppInstance();

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kLauncherIconId));
    windowClass.lpszClassName = name.c_str();
    RegisterClassExW(&windowClass);

    CreateWindowExW(WS_EX_TOPMOST, name.c_str(), name.c_str(), WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
}

// The name may hold wildcards; a folder of that name counts as well.
bool FileExistsIn(const std::wstring& folder, const std::wstring& name) {
    const std::wstring joined = CombinePath(folder, name);
    if (joined.empty()) return false;
    WIN32_FIND_DATAW found;
    FolderListing find(joined, found);
    return find.IsOpen();
}
