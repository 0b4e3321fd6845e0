// LauncherSupport.dat: the update helper. Its command line is its own path, the launcher's path in
// double quotes and the switches for the new launcher:
//   LauncherSupport.dat "<launcher path>" -update -getPatch -patchBase <base>
// The update runs in a copy of the installed launcher, so that the copy can replace the installed
// launcher's files. The copy runs elevated, so it is made where only administrators can write: in a new
// folder under the installation folder that the registry names (never the temporary folder, the current
// folder or a path from the command line), with an access list of its own, and it is started with the
// installation folder as its current folder. A token that can gain rights (a filtered administrator, a
// standard user) starts the installed helper again through the elevation prompt, with "-copySide" in
// front of the path; that elevated helper makes, runs and removes the copy. Otherwise the helper does so
// itself. Either way the helper then opens the launcher's menu with its own rights: the menu and the game
// never run elevated because of an update. Copies left by earlier updates are removed first, through
// handles that never follow a link.
// Where the player's own rights can change the installation, no prompt is shown: the copy runs with those
// rights. The elevated helper goes on only in an installation that no one but the administrators can
// change (InstallationRights.h). The copy is started with checked switches only (CopySwitches): an update,
// never the game, the menu or a path the user chose. A request for anything else is refused with a message, as is an
// elevated helper that cannot be started (the player's "No" at the prompt lets the launcher run the update in place).
// Exit code 0 once the update has run, 1 when nothing could be started. A script's run ("-quiet") opens no
// menu afterwards and ends with the launcher copy's own exit code instead, 1 when none could be started.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "base/DllSearchWin.h"
#include "base/ScopedWin.h"
#include "support/CopyFolder.h"
#include "support/CopyStart.h"
#include "support/CopyStartWin.h"
#include "support/HelperMessage.h"
#include "support/HelperToken.h"
#include "support/InstallationRightsWin.h"
#include "support/InstalledFolder.h"
#include "support/SupportRequest.h"

namespace {

constexpr wchar_t kLauncherName[] = L"IVL3EP1.exe";
constexpr wchar_t kHelperName[] = L"LauncherSupport.dat";

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts a program with the helper's own rights in the given folder; it inherits no handles.
ScopedHandle StartDirect(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return ScopedHandle();
    CloseHandle(started.hThread);
    return ScopedHandle(started.hProcess);
}

DWORD WaitForExitCode(ScopedHandle process) {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(process.get(), &code)) code = 1;
    return code;
}

ScopedHandle OwnToken() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return ScopedHandle();
    return ScopedHandle(token);
}

TokenFacts OwnTokenFacts() {
    ScopedHandle token = OwnToken();
    return token ? ReadTokenFacts(token.get()) : TokenFacts();
}

// Before anything runs elevated: the installation must be one that only administrators can change, or
// whoever can change it chooses what runs with the administrator's rights. Otherwise the player is told
// why, with the parts that are not protected, and nothing runs.
bool InstallationProtected(const std::wstring& parent) {
    const std::vector<std::wstring> unprotected = UnprotectedParts(parent);
    if (unprotected.empty()) return true;
    std::wstring details;
    for (size_t i = 0; i < unprotected.size() && i < 4; ++i) details += (i ? L"\n" : L"") + unprotected[i];
    ShowHelperMessage(HelperMessage::InstallationUnprotected, details);
    return false;
}

// The copy side: make the copy of the installed launcher in a new administrators-only folder under the
// installation, run it there with the installation as its current folder, wait, remove it. Where no
// folder can be made there (a user without rights on Windows XP), the installed launcher runs the update
// in place with the same switches: it has no rights to gain, finds them short and says so.
int RunCopySide(const std::wstring& installation, const std::wstring& switches) {
    const bool quiet = IsQuietRequest(switches);
    std::wstring parent;
    if (!CopyParentOf(installation, parent)) return 1;
    const std::wstring installed = parent + kLauncherName;
    if (!FileExists(installed)) return 1;
    // The installation, not the folder this helper was started in, is where anything relative is found.
    if (!SetCurrentDirectoryW(parent.c_str())) return 1;
    RemoveEarlierCopies(parent);

    std::wstring folder;
    if (!CreateCopyFolder(parent, folder)) {
        ScopedHandle inPlace = StartDirect(installed, switches, parent);
        if (!inPlace) return 1;
        const DWORD code = WaitForExitCode(std::move(inPlace));
        return quiet ? static_cast<int>(code) : 0;
    }
    const std::wstring copy = folder + L"\\" + kLauncherName;
    ScopedHandle process;
    if (CopyFileW(installed.c_str(), copy.c_str(), TRUE)) process = StartDirect(copy, switches, parent);
    if (!process) {
        // Nothing runs from the folder: leave nothing behind.
        RemoveCopyFolder(folder);
        return 1;
    }
    const DWORD code = WaitForExitCode(std::move(process));
    RemoveCopyFolder(folder);
    return quiet ? static_cast<int>(code) : 0;
}

// The helper the user started: the copy side itself where no prompt can give more rights, else the
// installed helper again through the prompt. When the prompt is refused the installed launcher runs the
// update in place with the user's own rights, finds them short and says so in the player's language; when
// the elevated helper cannot be started for any other reason, the helper says so itself.
int RunUserSide(const std::wstring& installation, const std::wstring& switches) {
    if (ChooseCopyStart(OwnTokenFacts()) == CopyStart::Direct) return RunCopySide(installation, switches);
    std::wstring parent;
    if (!CopyParentOf(installation, parent)) return 1;
    // The player's own rights can already change the installation: no prompt, nothing runs elevated.
    const ScopedHandle token = OwnToken();
    if (token && TokenCanWriteFolder(token.get(), parent)) return RunCopySide(installation, switches);
    ScopedHandle elevated = StartElevated(ElevatedCopySideStart(parent, switches));
    if (elevated) return static_cast<int>(WaitForExitCode(std::move(elevated)));
    if (GetLastError() != ERROR_CANCELLED) {
        ShowHelperMessage(HelperMessage::ElevationFailed);
        return 1;
    }
    ScopedHandle inPlace = StartDirect(parent + kLauncherName, switches, parent);
    if (!inPlace) return 1;
    const DWORD code = WaitForExitCode(std::move(inPlace));
    return IsQuietRequest(switches) ? static_cast<int>(code) : 0;
}

// The switches for the launcher copy, checked on both sides: the user side tells the player before any
// prompt, and the elevated side never trusts what the user side passed on.
bool CheckedSwitches(const SupportRequest& request, const std::wstring& installation, std::wstring& switches) {
    std::wstring parent;
    const bool signedInstallation = !CopyParentOf(installation, parent) || InstallationIsSigned(parent);
    if (CopySwitches(request.switches, signedInstallation, switches)) return true;
    ShowHelperMessage(HelperMessage::RequestRefused);
    return false;
}

int Run() {
    SupportRequest request;
    if (!ReadSupportRequest(GetCommandLineW(), request)) return 1;
    const std::wstring installation = RegisteredInstallPath();
    std::wstring switches;
    if (request.copySide) {
        // Started through the prompt: elevated, so the installation must be protected.
        std::wstring parent;
        if (!CheckedSwitches(request, installation, switches) || !CopyParentOf(installation, parent) ||
            !InstallationProtected(parent))
            return 1;
        return RunCopySide(installation, switches);
    }
    if (!FileExists(request.launcherPath)) return 1;
    if (!CheckedSwitches(request, installation, switches)) return 1;
    const int result = RunUserSide(installation, switches);
    if (result == 0 && !IsQuietRequest(switches))
        StartDirect(request.launcherPath, L"-ui", FolderOf(request.launcherPath));
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a library: the helper may run elevated.
    RestrictDllSearch();
    // The shell's elevation path wants COM on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int result = Run();
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
