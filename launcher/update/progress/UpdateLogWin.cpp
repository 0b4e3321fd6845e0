#include <windows.h>
#include <sddl.h>

#include <cstdio>

#include "base/AdministratorsFolder.h"
#include "base/ScopedWin.h"
#include "launcher/install/Paths.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"
#include "launcher/update/progress/UpdateLog.h"

namespace {

int g_enabled = -1;  // not read yet
// What start-up said (ConfigureUpdateLog).
bool g_switchGiven = false;
std::wstring g_installation;

bool ReadEnabled() {
    if (g_switchGiven) return true;
    RegKey key;
    uint32_t value = 0;
    return OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key) && ReadRegNumber(key.get(), kUpdateLogValue, value) &&
           value != 0;
}

UpdateLogPlace OwnLogPlace() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return UpdateLogPlace::TemporaryFolder;
    ScopedHandle token(raw);
    // Windows: a process the prompt elevated has TokenIsElevated and type Full; the player's own programs
    // have type Limited. Wine gives every process an elevated Full token, so under Wine the log always goes
    // under the installation.
    TOKEN_ELEVATION elevation = {};
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (!GetTokenInformation(raw, TokenElevation, &elevation, sizeof(elevation), &size) ||
        !GetTokenInformation(raw, TokenElevationType, &type, sizeof(type), &size))
        return UpdateLogPlace::TemporaryFolder;  // before Vista: no split tokens, no prompt
    return ChooseUpdateLogPlace(elevation.TokenIsElevated != 0, static_cast<int>(type));
}

// "<installation>\Logs", made with the administrators' folder list when it is missing; empty when it cannot
// be made or is not a plain folder (a link there is never written through).
std::wstring InstallationLogFolder() {
    std::wstring folder = g_installation;
    if (folder.empty()) return {};
    if (folder.back() != L'\\') folder += L'\\';
    folder += kUpdateLogFolder;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsFolderSddl, SDDL_REVISION_1, &descriptor,
                                                             nullptr)) {
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
        CreateDirectoryW(folder.c_str(), &attributes);
        LocalFree(descriptor);
    }
    const DWORD found = GetFileAttributesW(folder.c_str());
    if (found == INVALID_FILE_ATTRIBUTES || !(found & FILE_ATTRIBUTE_DIRECTORY) ||
        (found & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return folder + L"\\";
}

std::wstring LogPath() {
    static const UpdateLogPlace place = OwnLogPlace();  // a process keeps its token
    const std::wstring folder =
        place == UpdateLogPlace::InstallationLogs ? InstallationLogFolder() : GetTemporaryFolder();
    return folder.empty() ? folder : folder + kUpdateLogFileName;
}

// The file is opened as itself (a link there is never followed), and written only when it is a plain file
// of one name.
HANDLE OpenLog(const std::wstring& path) {
    HANDLE raw = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(raw, &info) || info.nNumberOfLinks != 1 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(raw);
        return INVALID_HANDLE_VALUE;
    }
    return raw;
}

}  // namespace

void ConfigureUpdateLog(bool switchGiven, const std::wstring& installation) {
    g_switchGiven = switchGiven;
    g_installation = installation;
    g_enabled = -1;
}

std::wstring UpdateLogPath() {
    return LogPath();
}

bool UpdateLogEnabled() {
    if (g_enabled < 0) g_enabled = ReadEnabled() ? 1 : 0;
    return g_enabled == 1;
}

void LogUpdate(const std::string& text) {
    if (!UpdateLogEnabled()) return;
    const std::wstring path = LogPath();
    if (path.empty()) return;
    ScopedHandle file(OpenLog(path));
    if (!file) return;
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    char stamp[64] = {};
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u UTC [%lu] ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, static_cast<unsigned long>(GetCurrentProcessId()));
    const std::string line = stamp + LoggableText(text) + "\r\n";
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
