#include "launcher/install/SkuContent.h"

#include "base/AsciiCase.h"

#include <cstdint>

namespace {

constexpr std::string_view kSetExe = "set-exe ";
constexpr std::wstring_view kExtension = L".SkuDef";

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (AsciiLower(text[i]) != start[i]) return false;
    return true;
}

std::string_view Trim(std::string_view line) {
    while (!line.empty() && IsWhite(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsWhite(line.back())) line.remove_suffix(1);
    return line;
}

// The next line of the text from pos, without its line break; pos moves past the line and its breaks.
std::string_view NextLine(std::string_view text, size_t& pos) {
    const size_t start = pos;
    while (pos < text.size() && !IsLineBreak(text[pos])) ++pos;
    const std::string_view line = text.substr(start, pos - start);
    while (pos < text.size() && IsLineBreak(text[pos])) ++pos;
    return line;
}

}  // namespace

bool FindSetExeValue(std::string_view content, std::string& value) {
    const size_t zero = content.find('\0');
    if (zero != std::string_view::npos) content = content.substr(0, zero);
    size_t pos = 0;
    while (pos < content.size()) {
        // Trimming drops the blanks after "set-exe" when nothing follows them, so "set-exe" alone never
        // matches; the blanks between the keyword and a value stay part of the value.
        const std::string_view line = Trim(NextLine(content, pos));
        if (!StartsWithIgnoringCase(line, kSetExe)) continue;
        const std::string_view found = line.substr(kSetExe.size());
        // The first such line wins, even when its value is unusable.
        if (found.empty() || found.size() > kMaxSkuExeValueBytes) return false;
        value.assign(found);
        return true;
    }
    return false;
}

std::wstring SkuDefPrefix(const std::wstring& sku, const std::wstring& language) {
    return sku + L"_" + language;
}

std::wstring SkuDefFileName(const std::wstring& sku, const std::wstring& language, const std::wstring& version) {
    return SkuDefPrefix(sku, language) + L"_" + version + std::wstring(kExtension);
}

std::wstring SkuDefPattern(const std::wstring& prefix) {
    return prefix + L"_*" + std::wstring(kExtension);
}

bool SkuVersionFromFileName(const std::wstring& fileName, const std::wstring& prefix, std::wstring& version) {
    // The underscore and the extension take 8 characters; a version needs at least one more.
    const size_t fixed = prefix.size() + 1 + kExtension.size();
    if (fileName.size() <= fixed) return false;
    version = fileName.substr(prefix.size() + 1, fileName.size() - fixed);
    return true;
}

bool SkuVersionLess(const std::wstring& a, const std::wstring& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Compared as UTF-16 code units whatever the width of wchar_t.
        const auto left = static_cast<uint16_t>(a[i]);
        const auto right = static_cast<uint16_t>(b[i]);
        if (left != right) return left < right;
    }
    return a.size() < b.size();
}

std::wstring ChooseHighestSkuVersion(const std::wstring& start, const std::wstring& prefix,
                                     const std::vector<std::wstring>& fileNames) {
    std::wstring result = start;
    for (const std::wstring& name : fileNames) {
        std::wstring version;
        if (SkuVersionFromFileName(name, prefix, version) && IsPlainName(version) && SkuVersionLess(result, version))
            result = version;
    }
    return result;
}

std::wstring SkuConfigArgument(const std::wstring& definitionPath) {
    return L"-config \"" + definitionPath + L"\"";
}

namespace {

bool IsDeviceName(const std::wstring& text) {
    // The part before the first dot names the device: "NUL.txt" is the device too.
    std::wstring stem = text.substr(0, text.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c;
    static const wchar_t* const devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : devices) {
        if (stem == device) return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

}  // namespace

bool IsPlainName(const std::wstring& text) {
    if (text.empty() || text.find(L"..") != std::wstring::npos) return false;
    if (text.front() == L'.' || text.front() == L' ' || text.back() == L'.' || text.back() == L' ') return false;
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7f || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
    }
    return !IsDeviceName(text);
}
