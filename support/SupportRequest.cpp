#include "support/SupportRequest.h"

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The program's own name: quoted up to the closing quote, else up to the first blank.
size_t SkipProgramName(const std::wstring& line) {
    if (!line.empty() && line[0] == L'"') {
        const size_t close = line.find(L'"', 1);
        return close == std::wstring::npos ? line.size() : close + 1;
    }
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    return end;
}

size_t SkipBlanks(const std::wstring& line, size_t at) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    return at;
}

}  // namespace

bool ReadSupportRequest(const std::wstring& line, SupportRequest& request) {
    size_t at = SkipBlanks(line, SkipProgramName(line));
    const std::wstring copySide = kCopySideSwitch;
    request.copySide = line.compare(at, copySide.size(), copySide) == 0 && at + copySide.size() < line.size() &&
                       IsBlank(line[at + copySide.size()]);
    if (request.copySide) at = SkipBlanks(line, at + copySide.size());
    if (at >= line.size() || line[at] != L'"') return false;
    const size_t close = line.find(L'"', at + 1);
    if (close == std::wstring::npos || close == at + 1) return false;
    request.launcherPath = line.substr(at + 1, close - at - 1);
    request.switches = line.substr(SkipBlanks(line, close + 1));
    return true;
}
