#include "support/InstalledFolder.h"

#include <windows.h>

#include <vector>

#include "base/ScopedWin.h"
#include "launcher/config/RegistryKeys.h"

std::wstring RegisteredInstallPath() {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMainKey, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return {};
    ScopedRegKey key(raw);
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(raw, L"InstallPath", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ ||
        bytes == 0 || bytes > 64 * 1024)
        return {};
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(raw, L"InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) !=
        ERROR_SUCCESS)
        return {};
    return std::wstring(text.data());
}
