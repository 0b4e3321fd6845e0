#pragma once
// Registry helpers for tests. Our programs are 32-bit, so everything here works in the plain view they
// see, below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Each creates the key when missing. SetRegValue stores any type and bytes, for odd stored forms.
bool SetRegText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text);
bool SetRegNumber(HKEY root, const wchar_t* path, const wchar_t* name, DWORD number);
bool SetRegValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* bytes, DWORD size);

// A REG_SZ value read back up to its first zero; none when the key, the value or the type is missing.
std::optional<std::wstring> GetRegText(HKEY root, const wchar_t* path, const wchar_t* name);
bool RegKeyExists(HKEY root, const wchar_t* path);
void DeleteRegTree(HKEY root, const wchar_t* path);

// Removes the expansion's main key, its second key and the base game's key below both roots.
void DeleteInstallationKeys();

// A test that starts and ends without the installation's keys.
class CleanRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteInstallationKeys(); }
    void TearDown() override { DeleteInstallationKeys(); }
};
