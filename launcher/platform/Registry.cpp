#include "launcher/platform/Registry.h"

#include <vector>


RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        if (key_) RegCloseKey(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

RegKey::~RegKey() {
    if (key_) RegCloseKey(key_);
}

HKEY* RegKey::receive() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
    return &key_;
}

namespace {

// The text of a fixed buffer that received `bytes` bytes, up to its first zero. A value that fills the
// whole buffer without a zero leaves no room for the terminator and so does not fit.
template <typename Char>
bool TakeBufferText(const std::vector<Char>& buffer, DWORD bytes, std::basic_string<Char>& text) {
    size_t units = bytes / sizeof(Char);
    size_t length = 0;
    while (length < units && buffer[length] != 0) ++length;
    if (length == buffer.size()) return false;
    text.assign(buffer.data(), length);
    return true;
}

// The text of a buffer sized for the value, up to its first zero; the buffer is one element longer than
// the value and starts zeroed, so a zero is always there.
template <typename Char>
std::basic_string<Char> TextUpToZero(const std::vector<Char>& buffer) {
    size_t length = 0;
    while (length < buffer.size() && buffer[length] != 0) ++length;
    return std::basic_string<Char>(buffer.data(), length);
}

}  // namespace

bool OpenRegKeyForRead(HKEY root, const wchar_t* path, RegKey& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    key = RegKey(opened);
    return true;
}

bool ReadRegText(HKEY root, const wchar_t* path, const wchar_t* name, std::wstring& text, size_t bufferChars) {
    RegKey key;
    if (bufferChars == 0 || !OpenRegKeyForRead(root, path, key)) return false;
    std::vector<wchar_t> buffer(bufferChars);
    DWORD bytes = static_cast<DWORD>(bufferChars * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    return TakeBufferText(buffer, bytes, text);
}

bool ReadRegText8(HKEY root, const char* path, const char* name, std::string& text) {
    constexpr size_t kBufferBytes = 256;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegKey key(opened);
    std::vector<char> buffer(kBufferBytes);
    DWORD bytes = kBufferBytes;
    if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    return TakeBufferText(buffer, bytes, text);
}

std::optional<std::wstring> ReadRegTextAnyLength(HKEY key, const wchar_t* name, RegTextRule rule) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    if (rule == RegTextRule::PlainTextOnly && (type != REG_SZ || bytes == 0 || bytes > kPlainTextMaxBytes))
        return std::nullopt;
    std::vector<wchar_t> buffer(static_cast<size_t>(bytes) / sizeof(wchar_t) + 1);
    DWORD size = bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Changed between the two reads into something the rule refuses: refused as well.
    if (rule == RegTextRule::PlainTextOnly && type != REG_SZ) return std::nullopt;
    return TextUpToZero(buffer);
}

std::optional<std::string> ReadRegTextAnyLength8(HKEY key, const char* name) {
    DWORD bytes = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    std::vector<char> buffer(static_cast<size_t>(bytes) + 1);
    DWORD size = bytes + 1;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return TextUpToZero(buffer);
}

bool ReadRegNumber(HKEY key, const wchar_t* name, uint32_t& number) {
    // Read into a zeroed word so that a value shorter than four bytes cannot leave old bytes behind.
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS)
        return false;
    number = value;
    return true;
}

namespace {

bool SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));  // the terminator included
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace

bool WriteRegText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) return false;
    RegKey key(opened);
    return SetText(key.get(), name, text);
}

bool WriteRegTextCreate(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    HKEY created = nullptr;
    if (RegCreateKeyW(root, path, &created) != ERROR_SUCCESS) return false;
    RegKey key(created);
    return SetText(key.get(), name, text);
}
