#include "tests/support/TestRegistry.h"

#include <cstring>

#include "base/ScopedWin.h"
#include "launcher/install/RegistryKeys.h"

bool SetRegValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* bytes,
                 DWORD size) {
    ScopedRegKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.receive(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(bytes), size) == ERROR_SUCCESS;
}

bool SetRegText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    return SetRegValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool SetRegNumber(HKEY root, const std::wstring& path, const std::wstring& name, DWORD number) {
    return SetRegValue(root, path, name, REG_DWORD, &number, sizeof(number));
}

bool SetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name, const RegRawValue& value) {
    return SetRegValue(root, path, name, value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
}

namespace {

// A value read through a key opened with these extra view flags (none: the program's own view).
std::optional<RegRawValue> ReadRegRaw(HKEY root, const std::wstring& path, const std::wstring& name, REGSAM view) {
    ScopedRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, key.receive()) != ERROR_SUCCESS) return {};
    RegRawValue value;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return {};
    value.bytes.resize(size);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS)
        return {};
    value.bytes.resize(size);
    return value;
}

}  // namespace

std::optional<RegRawValue> GetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name) {
    return ReadRegRaw(root, path, name, 0);
}

// Windows answers TRUE only for a 32-bit process on 64-bit Windows; a 64-bit process, and every process
// on 32-bit Windows, gets FALSE. Wine answers the same: TRUE only for 32-bit programs in a 64-bit prefix.
bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Windows 7 and later redirect HKLM\SOFTWARE for a 32-bit program (but for a few shared keys, none of
// ours) and share HKCU\Software between the views.
std::wstring NativeRegPath(HKEY root, const std::wstring& path) {
    const std::wstring software = L"SOFTWARE\\";
    const bool redirected = root == HKEY_LOCAL_MACHINE && path.size() > software.size() &&
                            _wcsnicmp(path.c_str(), software.c_str(), software.size()) == 0;
    if (!redirected || !RunsUnderWow64()) return path;
    return software + L"WOW6432Node\\" + path.substr(software.size());
}

namespace {

// KEY_WOW64_64KEY opens the native (64-bit) view from a program of either size, bypassing the WoW64
// redirection of a 32-bit one; 32-bit Windows ignores the flag.
std::optional<RegRawValue> GetNativeRegRaw(HKEY root, const std::wstring& path, const std::wstring& name) {
    return ReadRegRaw(root, path, name, KEY_WOW64_64KEY);
}

bool SameValue(const std::optional<RegRawValue>& a, const std::optional<RegRawValue>& b) {
    return a && b && a->type == b->type && a->bytes == b->bytes;
}

}  // namespace

::testing::AssertionResult StoredInTheProgramsView(HKEY root, const std::wstring& path, const std::wstring& name) {
    const std::optional<RegRawValue> seen = GetRegRaw(root, path, name);
    if (!seen) return ::testing::AssertionFailure() << "the program's own view holds no value " << name;
    const std::wstring native = NativeRegPath(root, path);
    if (!SameValue(seen, GetNativeRegRaw(root, native, name)))
        return ::testing::AssertionFailure() << "the native registry holds another value, or none, at " << native
                                             << "\\" << name;
    if (native != path && GetNativeRegRaw(root, path, name))
        return ::testing::AssertionFailure() << "the native registry holds " << name
                                             << " at the unredirected path " << path << " too";
    return ::testing::AssertionSuccess();
}

std::optional<std::wstring> GetRegText(HKEY root, const std::wstring& path, const std::wstring& name) {
    const std::optional<RegRawValue> value = GetRegRaw(root, path, name);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return {};
    std::wstring text(value->bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) memcpy(text.data(), value->bytes.data(), text.size() * sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    return end == std::wstring::npos ? text : text.substr(0, end);
}

bool RegKeyExists(HKEY root, const std::wstring& path) {
    ScopedRegKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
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

ScopedRegText::ScopedRegText(HKEY root, std::wstring path, std::wstring name, const std::wstring& text)
    : root_(root), path_(std::move(path)), name_(std::move(name)), previous_(GetRegRaw(root_, path_, name_)) {
    keyExisted_ = RegKeyExists(root_, path_);
    SetRegText(root_, path_, name_, text);
}

// A folder value such as "%USERPROFILE%\Documents" only works with its original type, so the bytes
// and the type go back exactly.
ScopedRegText::~ScopedRegText() {
    if (previous_)
        SetRegRaw(root_, path_, name_, *previous_);
    else
        DeleteRegValue(root_, path_, name_);
    if (!keyExisted_) RegDeleteKeyW(root_, path_.c_str());  // only a key this test made
}

void DeleteInstallationKeys() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const wchar_t* path : {kMainKey, kSecondKey, kBaseGameKey}) DeleteRegTree(root, path);
}
