// LauncherSupport.dat: the update helper. Its command line is its own path, the launcher's path in
// double quotes and the switches for the new launcher:
//   LauncherSupport.dat "<launcher path>" -update -getPatch -patchBase <base>
// It copies the launcher into a new folder of its own under the temporary folder and starts that copy
// with the same switches, in the current folder it was given, so the copy can replace the installed
// launcher's files. It does not wait. Exit code 0 once the copy runs, 1 when it could not be copied or
// started; it shows nothing.
#include <windows.h>

#include <string>

#include "launcher/base/ScopedWin.h"
#include "support/SupportRequest.h"

namespace {

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A folder that did not exist before: an existing one (or a link planted in its place) could hold
// someone else's program.
bool CreateFreshFolder(std::wstring& folder) {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return false;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        folder = std::wstring(temp, length) + L"ivl3update-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD attributes = GetFileAttributesW(folder.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                   !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// The copy keeps the launcher's file name; it inherits no handles and the current folder stays.
bool StartCopy(const std::wstring& program, const std::wstring& switches) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!switches.empty()) commandLine += L" " + switches;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return false;
    ScopedHandle process(started.hProcess);
    ScopedHandle thread(started.hThread);
    return true;
}

int Run() {
    SupportRequest request;
    if (!ReadSupportRequest(GetCommandLineW(), request)) return 1;
    const std::wstring name = FileNameOf(request.launcherPath);
    std::wstring folder;
    if (name.empty() || !CreateFreshFolder(folder)) return 1;
    const std::wstring copy = folder + L"\\" + name;
    if (CopyFileW(request.launcherPath.c_str(), copy.c_str(), TRUE) && StartCopy(copy, request.switches)) return 0;
    // Nothing runs from the folder: leave nothing behind.
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Run(); }
