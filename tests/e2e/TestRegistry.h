#pragma once
// Registry values of the test prefix, in the plain view that the 32-bit launcher sees.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Creates the key when missing.
bool SetRegText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text);
// A REG_SZ value up to its first zero; none when the key or the value is missing.
std::optional<std::wstring> GetRegText(HKEY root, const std::wstring& path, const std::wstring& name);
void DeleteRegValue(HKEY root, const std::wstring& path, const std::wstring& name);
void DeleteRegTree(HKEY root, const std::wstring& path);

// A value exactly as stored: its type and its bytes.
struct RegRawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};
std::optional<RegRawValue> GetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name);
bool SetRegRaw(HKEY root, const std::wstring& path, const std::wstring& name, const RegRawValue& value);

// One text value set for a scenario; the value as it was, type included (or its absence), comes back at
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
