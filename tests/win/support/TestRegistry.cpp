/*
 * Small helpers over the Win32 registry calls. The setters create the key if it is missing and
 * then store the value; GetRegText first asks for the value's size and then reads it into a buffer
 * with room to spare. DeleteInstallationKeys removes the three installation keys below both roots;
 * CleanRegistryTest calls it before and after each test.
 */
#include "tests/win/support/TestRegistry.h"

#include <vector>

#include "launcher/config/Registry.h"
#include "launcher/config/RegistryKeys.h"

bool SetRegValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* bytes, DWORD size) {
    RegKey key;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(bytes), size) == ERROR_SUCCESS;
}

bool SetRegText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and includes the closing zero. Example: "abc" stores (3 + 1) * 2 = 8
    // bytes.
    return SetRegValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

bool SetRegNumber(HKEY root, const wchar_t* path, const wchar_t* name, DWORD number) {
    return SetRegValue(root, path, name, REG_DWORD, &number, sizeof(number));
}

std::optional<std::wstring> GetRegText(HKEY root, const wchar_t* path, const wchar_t* name) {
    RegKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, key.receive()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // One extra character beyond the stored size keeps a zero at the end, even when the stored
    // data has no terminator. Example: 8 bytes gives 5 wchar_t.
    std::vector<wchar_t> buffer(bytes / 2 + 1);
    // If the value grew after the size query, this read fails and the result is no text.
    if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer.data());
}

bool RegKeyExists(HKEY root, const wchar_t* path) {
    RegKey key;
    return RegOpenKeyExW(root, path, 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

void DeleteRegTree(HKEY root, const wchar_t* path) { RegDeleteTreeW(root, path); }

void DeleteInstallationKeys() {
    // A key that does not exist makes RegDeleteTreeW fail, and that failure is ignored. This lets
    // the helper run on a registry that is already clean.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const wchar_t* path : {kMainKey, kSecondKey, kBaseGameKey}) DeleteRegTree(root, path);
}
