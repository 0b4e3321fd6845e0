// Registry values for the scenarios. The test program is built like the launcher (32-bit or 64-bit), so
// both see the same view of HKEY_LOCAL_MACHINE\SOFTWARE.
#include "tests/e2e/TestRegistry.h"

#include "launcher/base/ScopedWin.h"

bool SetRegText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    ScopedRegKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          size) == ERROR_SUCCESS;
}

std::optional<std::wstring> GetRegText(HKEY root, const std::wstring& path, const std::wstring& name) {
    ScopedRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) return {};
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    text.resize(text.find(L'\0'));
    return text;
}

void DeleteRegValue(HKEY root, const std::wstring& path, const std::wstring& name) {
    ScopedRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.receive()) != ERROR_SUCCESS) return;
    RegDeleteValueW(key.get(), name.c_str());
}

// RegDeleteTreeW empties the key; the key itself goes with RegDeleteKeyW.
void DeleteRegTree(HKEY root, const std::wstring& path) {
    RegDeleteTreeW(root, path.c_str());
    RegDeleteKeyW(root, path.c_str());
}

std::optional<RegRawValue> GetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name) {
    ScopedRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) return {};
    RegRawValue value;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return {};
    value.bytes.resize(size);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS)
        return {};
    value.bytes.resize(size);
    return value;
}

bool SetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name, const RegRawValue& value) {
    ScopedRegKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), name.c_str(), 0, value.type, value.bytes.data(),
                          static_cast<DWORD>(value.bytes.size())) == ERROR_SUCCESS;
}

ScopedRegText::ScopedRegText(HKEY root, std::wstring path, std::wstring name, const std::wstring& text)
    : root_(root), path_(std::move(path)), name_(std::move(name)), previous_(GetRegRaw(root_, path_, name_)) {
    ScopedRegKey key;
    keyExisted_ = RegOpenKeyExW(root_, path_.c_str(), 0, KEY_QUERY_VALUE, key.receive()) == ERROR_SUCCESS;
    SetRegText(root_, path_, name_, text);
}

// A folder value such as "%USERPROFILE%\Documents" only works with its original type, so the bytes
// and the type go back exactly.
ScopedRegText::~ScopedRegText() {
    if (previous_)
        SetRegRaw(root_, path_, name_, *previous_);
    else
        DeleteRegValue(root_, path_, name_);
    if (!keyExisted_) RegDeleteKeyW(root_, path_.c_str());  // only a key this scenario made
}
