// The rules that decide which paths a patch list may name, how the local patch argument reads, and how
// "local_copy_sku" exchanges two lines of a definition file.
#include "launcher/update/list/UpdatePaths.h"

#include "launcher/install/SkuContent.h"

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "...", ". ." or ".. " name nothing a reader can tell at a glance: the system trims trailing dots and
// blanks, so they may end up meaning "." or "..".
bool OnlyDotsAndBlanks(const std::wstring& part) {
    return part.find_first_not_of(L". ") == std::wstring::npos;
}

// Moves depth by one part of the path; false when the part climbs above the start, is unclear or names
// a device.
bool StepInto(const std::wstring& part, int& depth) {
    if (part.empty() || part == L".") return true;
    if (part == L"..") return --depth >= 0;
    if (OnlyDotsAndBlanks(part) || IsReservedDeviceName(part)) return false;
    ++depth;
    return true;
}

wchar_t AsciiLower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(start[i])) return false;
    return true;
}

}  // namespace

bool StaysInsideInstallation(const std::wstring& path) {
    if (path.empty() || IsSeparator(path.front())) return false;
    if (path.find(L':') != std::wstring::npos) return false;
    int depth = 0;
    std::wstring part;
    for (wchar_t c : path) {
        if (!IsSeparator(c)) {
            part += c;
            continue;
        }
        if (!StepInto(part, depth)) return false;
        part.clear();
    }
    return StepInto(part, depth);
}

bool IsReservedDeviceName(const std::wstring& part) {
    // The system opens the device whatever follows the name's first dot, and ignores trailing blanks.
    std::wstring name = part.substr(0, part.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (wchar_t& c : name) c = AsciiLower(c);
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"})
        if (name == device) return true;
    if (name.size() != 4 || (name.compare(0, 3, L"com") != 0 && name.compare(0, 3, L"lpt") != 0)) return false;
    const wchar_t digit = name[3];
    return (digit >= L'1' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

bool IsBelowFolder(const std::wstring& fullPath, const std::wstring& folder) {
    if (folder.empty() || fullPath.size() <= folder.size() + 1) return false;
    return StartsWithIgnoringCase(fullPath, folder) && fullPath[folder.size()] == L'\\';
}

bool NamesDataStream(const std::wstring& fullPath) {
    const size_t afterDrive = fullPath.size() >= 2 && fullPath[1] == L':' ? 2 : 0;
    return fullPath.find(L':', afterDrive) != std::wstring::npos;
}

bool SplitLocalPatchName(const std::wstring& argument, const std::wstring& sku, std::wstring& language,
                         std::wstring& requiredVersion) {
    const std::wstring prefix = sku + L"_";
    if (!StartsWithIgnoringCase(argument, prefix)) return false;
    const size_t languageStart = prefix.size();
    const size_t secondUnderscore = argument.find(L'_', languageStart);
    if (secondUnderscore == std::wstring::npos) return false;
    // The version is three characters such as 1.2; a shorter rest cannot be one.
    if (argument.size() - secondUnderscore - 1 < 3) return false;
    // The argument names a file beside the launcher, and its parts name SKU files: names, never paths.
    if (!IsPlainName(argument)) return false;
    language = argument.substr(languageStart, secondUnderscore - languageStart);
    requiredVersion = argument.substr(secondUnderscore + 1, 3);
    return IsPlainName(language) && IsPlainName(requiredVersion);
}

bool ReadSkuLines(const std::string& bytes, std::vector<std::string>& lines) {
    lines.clear();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        if (end - start > kMaxSkuLineChars) return false;
        lines.push_back(bytes.substr(start, end - start));
        start = next;
    }
    return true;
}

bool SwapThirdAndFourthLines(std::vector<std::string>& lines) {
    if (lines.size() < 4) return false;
    lines[2].swap(lines[3]);
    return true;
}

std::string JoinSkuLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
