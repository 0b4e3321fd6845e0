#include <windows.h>

#include <cstdio>

#include "base/ScopedWin.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/config/Paths.h"
#include "launcher/config/Registry.h"
#include "launcher/config/RegistryKeys.h"
#include "launcher/update/progress/UpdateLog.h"

namespace {

int g_enabled = -1;  // not read yet

bool ReadEnabled() {
    if (TheApp().logUpdate) return true;
    RegKey key;
    uint32_t value = 0;
    return OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key) && ReadRegNumber(key.get(), kUpdateLogValue, value) &&
           value != 0;
}

std::wstring LogPath() {
    const std::wstring temp = GetTemporaryFolder();
    return temp.empty() ? temp : temp + kUpdateLogFileName;
}

// The log lies in a folder the user can write, and the update's own part may run elevated: the file is
// opened as itself (a link there is never followed), and written only when it is a plain file of one name.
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
