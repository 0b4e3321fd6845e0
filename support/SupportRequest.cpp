#include "support/SupportRequest.h"

#include <vector>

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

// The switches one by one: a token that starts with a double quote runs to the closing quote and keeps it.
bool SplitSwitches(const std::wstring& line, std::vector<std::wstring>& tokens) {
    size_t at = SkipBlanks(line, 0);
    while (at < line.size()) {
        size_t end = at;
        if (line[at] == L'"') {
            end = line.find(L'"', at + 1);
            if (end == std::wstring::npos) return false;
            ++end;
        } else {
            while (end < line.size() && !IsBlank(line[end])) ++end;
        }
        tokens.push_back(line.substr(at, end - at));
        at = SkipBlanks(line, end);
    }
    return true;
}

// A base an elevated process may be sent to: not empty, no switch, no control character, and no network
// share (opening "\\server\share" makes the process log on to that server with its credentials).
bool AcceptableBase(const std::wstring& base) {
    std::wstring bare = base;
    if (bare.size() >= 2 && bare.front() == L'"' && bare.back() == L'"') bare = bare.substr(1, bare.size() - 2);
    if (bare.empty() || bare[0] == L'-') return false;
    for (wchar_t c : bare) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    const bool share =
        bare.size() >= 2 && (bare[0] == L'\\' || bare[0] == L'/') && (bare[1] == L'\\' || bare[1] == L'/');
    return !share;
}

}  // namespace

bool CopySwitches(const std::wstring& switches, bool signedInstallation, std::wstring& copySwitches) {
    std::vector<std::wstring> tokens;
    if (!SplitSwitches(switches, tokens)) return false;
    bool update = false;
    bool getPatch = false;
    bool verify = false;
    bool log = false;
    bool quiet = false;
    std::wstring base;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == L"-update") {
            update = true;
        } else if (tokens[i] == L"-getPatch") {
            getPatch = true;
        } else if (tokens[i] == L"-verify") {
            verify = true;
        } else if (tokens[i] == L"-logUpdate") {
            log = true;
        } else if (tokens[i] == L"-quiet") {
            quiet = true;
        } else if (tokens[i] == L"-patchBase" && i + 1 < tokens.size() && AcceptableBase(tokens[i + 1])) {
            base = tokens[++i];
        } else {
            return false;
        }
    }
    // One request: an update, or a check and repair of the installed files.
    if (!update || getPatch == verify) return false;
    copySwitches = getPatch ? L"-update -getPatch" : L"-update -verify";
    if (signedInstallation && !base.empty()) copySwitches += L" -patchBase " + base;
    if (log) copySwitches += L" -logUpdate";
    if (quiet) copySwitches += L" -quiet";
    return true;
}

bool IsQuietRequest(const std::wstring& switches) {
    std::vector<std::wstring> tokens;
    if (!SplitSwitches(switches, tokens)) return false;
    for (const std::wstring& token : tokens)
        if (token == L"-quiet") return true;
    return false;
}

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
