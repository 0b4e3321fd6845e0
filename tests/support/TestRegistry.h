#pragma once
// Registry values of the test prefix. A test program is built like the launcher (32-bit or 64-bit), so
// both work in the same plain view below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Each creates the key when missing. SetRegValue stores any type and bytes, for odd stored forms.
bool SetRegText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text);
bool SetRegNumber(HKEY root, const std::wstring& path, const std::wstring& name, DWORD number);
bool SetRegValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* bytes,
                 DWORD size);

// A REG_SZ (or REG_EXPAND_SZ, unexpanded) value up to its first zero; none when the key, the value or the
// type is missing.
std::optional<std::wstring> GetRegText(HKEY root, const std::wstring& path, const std::wstring& name);
bool RegKeyExists(HKEY root, const std::wstring& path);
void DeleteRegValue(HKEY root, const std::wstring& path, const std::wstring& name);
// The key with everything below it.
void DeleteRegTree(HKEY root, const std::wstring& path);

// A value exactly as stored: its type and its bytes.
struct RegRawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};
std::optional<RegRawValue> GetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name);
bool SetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name, const RegRawValue& value);

// Whether this program is a 32-bit one on 64-bit Windows (WoW64), as most players run the launcher.
bool RunsUnderWow64();

// Where the machine's own (native) registry keeps a value that this program stores at path. A 32-bit
// program under WoW64 sees HKLM\SOFTWARE through the 32-bit view, which the native registry keeps below
// HKLM\SOFTWARE\WOW6432Node: there a 64-bit program, regedit and the base game's other tools find what
// the launcher stored. HKCU\Software is one key for both views, and every other program's view is the
// native one: for them the path stays as it is.
std::wstring NativeRegPath(HKEY root, const std::wstring& path);

// The value stored at path, read through the native (64-bit) view at NativeRegPath, and, under WoW64,
// the check that the native registry does not hold it at the unredirected path as well: the value the
// program stored is the one in the view the shipped programs use.
::testing::AssertionResult StoredInTheProgramsView(HKEY root, const std::wstring& path, const std::wstring& name);

// One text value set for a test; the value as it was, type included (or its absence), comes back at
// the end.
class ScopedRegText {
public:
    ScopedRegText(HKEY root, std::wstring path, std::wstring name, const std::wstring& text);
    ScopedRegText(const ScopedRegText&) = delete;
    ScopedRegText& operator=(const ScopedRegText&) = delete;
    ~ScopedRegText();

private:
    HKEY root_;
    std::wstring path_;
    std::wstring name_;
    std::optional<RegRawValue> previous_;
    bool keyExisted_ = false;
};

// Removes the expansion's main key, its second key and the base game's key below both roots.
void DeleteInstallationKeys();

// A test that starts and ends without the installation's keys.
class CleanRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteInstallationKeys(); }
    void TearDown() override { DeleteInstallationKeys(); }
};
