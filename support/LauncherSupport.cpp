// LauncherSupport.dat: the update helper. Its command line is its own path, the launcher's path in
// double quotes and the switches for the new launcher:
//   LauncherSupport.dat "<launcher path>" -update -getPatch -patchBase <base>
// It copies the launcher into a new private folder under the temporary folder and starts that copy with
// the same switches, in the current folder it was given, so the copy can replace the installed launcher's
// files. A token that can gain rights (a filtered administrator, a standard user) starts the copy through
// the elevation prompt; only the copy is elevated. The helper waits for the copy, removes it and then opens
// the installed launcher's menu itself, with its own rights: the menu and the game never run elevated
// because of an update. Copies left by earlier updates are removed first.
// Exit code 0 once the copy has run, 1 when it could not be copied or started; it shows nothing.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "launcher/base/ScopedWin.h"
#include "support/CopyFolder.h"
#include "support/CopyStart.h"
#include "support/HelperToken.h"
#include "support/SupportRequest.h"

namespace {

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring TemporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    return (length > 0 && length < MAX_PATH) ? std::wstring(temp, length) : std::wstring();
}

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH * 2] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, folder);
    return (length > 0 && length < MAX_PATH * 2) ? std::wstring(folder, length) : std::wstring();
}

// Starts a program with the helper's own rights; it inherits no handles and the current folder stays.
ScopedHandle StartDirect(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return ScopedHandle();
    CloseHandle(started.hThread);
    return ScopedHandle(started.hProcess);
}

// Starts the copy through the elevation prompt, in the given folder (the elevated process does not
// inherit the current folder). ERROR_CANCELLED when the user refuses.
ScopedHandle StartElevated(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder) {
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = arguments.c_str();
    execute.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute)) return ScopedHandle();
    return ScopedHandle(execute.hProcess);
}

// The copy that runs the update. When the prompt is refused the copy still runs with the user's own
// rights: it finds them short, says so in the player's language and changes nothing.
ScopedHandle StartCopy(const std::wstring& copy, const std::wstring& switches) {
    ScopedHandle process;
    HANDLE token = nullptr;
    TokenFacts facts;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        ScopedHandle owned(token);
        facts = ReadTokenFacts(token);
    }
    if (ChooseCopyStart(facts) == CopyStart::Elevated) {
        process = StartElevated(copy, switches, CurrentFolder());
        if (process || GetLastError() != ERROR_CANCELLED) return process;
    }
    return StartDirect(copy, switches);
}

std::wstring OwnUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    ScopedHandle owned(token);
    return TokenUserSidText(token);
}

int Run() {
    SupportRequest request;
    if (!ReadSupportRequest(GetCommandLineW(), request)) return 1;
    const std::wstring name = FileNameOf(request.launcherPath);
    const std::wstring temp = TemporaryFolder();
    if (name.empty() || temp.empty()) return 1;
    RemoveEarlierCopies(temp);

    std::wstring folder;
    if (!CreateCopyFolder(temp, OwnUserSid(), folder)) return 1;
    const std::wstring copy = folder + L"\\" + name;
    ScopedHandle process;
    if (CopyFileW(request.launcherPath.c_str(), copy.c_str(), TRUE)) process = StartCopy(copy, request.switches);
    if (!process) {
        // Nothing runs from the folder: leave nothing behind.
        RemoveCopyFolder(folder);
        return 1;
    }
    WaitForSingleObject(process.get(), INFINITE);
    process.reset();
    RemoveCopyFolder(folder);
    StartDirect(request.launcherPath, L"-ui");
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The shell's elevation path wants COM on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int result = Run();
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
