#pragma once
// Registry helpers. Every key a helper opens is closed before it returns.
#include <windows.h>
#include <cstdint>
#include <optional>
#include <string>

// An open registry key, closed when it goes out of scope.
class RegKey {
public:
    RegKey() = default;
    explicit RegKey(HKEY key) : key_(key) {}
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RegKey& operator=(RegKey&& other) noexcept;
    ~RegKey();
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    HKEY* receive();  // closes the current key and hands out the slot for a new one

private:
    HKEY key_ = nullptr;
};

// Buffer sizes of ReadRegText, in characters including the terminator.
inline constexpr size_t kPathTextChars = 260;     // the base game's "InstallPath"
inline constexpr size_t kProductTextChars = 256;  // the product settings

bool OpenRegKeyForRead(HKEY root, const wchar_t* path, RegKey& key);
// A value that does not fit the buffer (with its terminator) counts as not found.
bool ReadRegText(HKEY root, const wchar_t* path, const wchar_t* name, std::wstring& text,
                 size_t bufferChars = kPathTextChars);
bool ReadRegText8(HKEY root, const char* path, const char* name, std::string& text);  // 256-byte buffer
// Which values count as text. A process that runs elevated takes nothing it was not meant to: only a value
// stored as text (REG_SZ, at most kPlainTextMaxBytes), never another type read as characters.
enum class RegTextRule { AnyType, PlainTextOnly };
inline constexpr unsigned long kPlainTextMaxBytes = 64 * 1024;
std::optional<std::wstring> ReadRegTextAnyLength(HKEY key, const wchar_t* name,
                                                 RegTextRule rule = RegTextRule::AnyType);
std::optional<std::string> ReadRegTextAnyLength8(HKEY key, const char* name);
bool ReadRegNumber(HKEY key, const wchar_t* name, uint32_t& number);
bool WriteRegText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text);
bool WriteRegTextCreate(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text);
