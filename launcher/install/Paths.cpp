#include "launcher/install/Paths.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "launcher/install/GameConfig.h"

std::wstring GetExeDirectory() {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // The returned length, not a terminator: a cut-off path is not terminated on older systems.
    std::wstring path(buffer, length < MAX_PATH ? length : MAX_PATH);
    size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return L".";
    return path.substr(0, slash);
}

std::wstring GetUserDataFolder() {
    wchar_t documents[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE)) return L"";
    return CombinePath(documents, TheGameConfig().UserDataLeafName());
}

std::wstring GetReplayFolder() {
    return CombinePath(GetUserDataFolder(), TheGameConfig().ReplayFolderName());
}

std::wstring GetTemporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    return (length > 0 && length < MAX_PATH) ? std::wstring(temp, length) : std::wstring();
}

std::wstring CombinePath(const std::wstring& folder, const std::wstring& more) {
    // Both parts must fit the joining buffer on their own; longer ones cannot give a usable path.
    if (folder.size() >= MAX_PATH || more.size() >= MAX_PATH) return L"";
    wchar_t buffer[MAX_PATH] = {};
    if (!PathCombineW(buffer, folder.c_str(), more.c_str())) return L"";
    return buffer;
}
