// The command-line rules of the launcher and the game's argument list. Platform-free.
#include "launcher/app/LauncherApp.h"

#include <cwchar>

#include "launcher/app/RunStateLoop.h"
#include "launcher/platform/TextConversion.h"

namespace {

// Entry 0 of args: the launcher never reads it, but it must be a valid text.
wchar_t emptyToken[1] = {L'\0'};

constexpr wchar_t kCastLinkPrefix[] = L"warcastef:";

// Only the space counts as a blank; a tab stays part of a token.
bool IsBlank(wchar_t c) {
    return c == L' ';
}
bool EndsLine(wchar_t c) {
    return c == L'\0' || c == L'\r';
}
bool EndsToken(wchar_t c) {
    return IsBlank(c) || EndsLine(c);
}

// Case-sensitive comparison over the prefix's length, so "-uifoo" still counts as "-ui": the rule of the
// launcher's original switches, which game shortcuts and the update service already rely on.
bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

wchar_t FoldAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// A quoted token closes at the first later quote that a blank, a carriage return or the end follows; any
// other quote is an ordinary character. An unclosed one runs to the end of the line.
wchar_t* EndOfQuotedToken(wchar_t* start) {
    wchar_t* p = start + 1;
    for (; !EndsLine(*p); ++p) {
        if (*p == L'"' && EndsToken(p[1])) return p + 1;
    }
    return p;
}

wchar_t* EndOfPlainToken(wchar_t* start) {
    wchar_t* p = start;
    while (!EndsToken(*p)) ++p;
    return p;
}

// A cast link carries the version in its last three characters ("1.5") after a colon or an encoded one.
bool CastLinkVersion(const std::wstring& token, std::wstring& version) {
    if (!StartsWith(token.c_str(), kCastLinkPrefix)) return false;
    const size_t n = token.size();  // at least the prefix's 10 characters
    if (token[n - 2] != L'.') return false;
    const bool colon = token[n - 4] == L':';
    const bool encodedColon = token[n - 6] == L'%' && token[n - 5] == L'3' && FoldAscii(token[n - 4]) == L'a';
    if (!colon && !encodedColon) return false;
    version = token.substr(n - 3);
    return true;
}

}  // namespace

// The line is cut in place: the blank or carriage return after each token becomes its terminator.
void LauncherApp::SplitCommandLine(wchar_t* commandLine) {
    argCount = 1;
    args[0] = emptyToken;
    wchar_t* p = commandLine;
    while (p != nullptr && argCount < kMaxArgs) {
        while (IsBlank(*p)) ++p;
        if (EndsLine(*p)) break;
        args[argCount++] = p;
        wchar_t* end = (*p == L'"') ? EndOfQuotedToken(p) : EndOfPlainToken(p);
        const wchar_t stop = *end;
        if (stop == L'\0') break;
        *end = L'\0';
        p = (stop == L'\r') ? nullptr : end + 1;
    }
    ParseArguments();
}

namespace {

std::wstring WithoutSurroundingQuotes(const std::wstring& text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
    return text;
}

// How a token is taken for a switch.
enum class SwitchMatch {
    Prefix,  // the launcher's original switches: a token that begins with the name
    Exact,   // the switches this launcher added: only the name as written, case included, so that a game
             // argument that merely begins with one of them still reaches the game
};

// What the update hand-over gives the launcher copy it brings up.
enum class HandOver {
    No,
    WhenSet,  // the switch, when this launcher was given it
    // The switch with the update base this launcher uses, so that the copy asks the same one. A base with
    // blanks (a local folder) is quoted so that it stays one switch value; the copy takes the quotes off.
    WithUpdateBase,
};

// A switch with a value takes the token after it; the switch's own token is passed for those the game
// also needs.
using TakeValue = void (*)(LauncherApp& app, const wchar_t* token, const wchar_t* value);

struct CommandSwitch {
    const wchar_t* name;
    SwitchMatch match;
    bool LauncherApp::*flag;  // what a switch without a value sets
    TakeValue takeValue;      // what a switch with a value does with it
    HandOver handOver;
};

void TakeApplyPatch(LauncherApp& app, const wchar_t*, const wchar_t* value) {
    app.applyPatch = value;
}

void TakeReplay(LauncherApp& app, const wchar_t* token, const wchar_t* value) {
    app.replayGame = true;
    app.replayFile = value;
    app.AddGameArgument(token);
    app.AddGameArgument(value);
}

// The update hand-over quotes a base that holds blanks (a local folder such as "C:\My Updates").
void TakePatchBase(LauncherApp& app, const wchar_t*, const wchar_t* value) {
    app.patchBase = ToNarrow(WithoutSurroundingQuotes(value));
}

void TakeRunVersion(LauncherApp& app, const wchar_t*, const wchar_t* value) {
    app.runVersion = value;
}

// Order matters: a token is the first row that matches it, and a prefix row matches longer tokens too.
constexpr CommandSwitch kSwitches[] = {
    {L"-getPatch", SwitchMatch::Prefix, &LauncherApp::getPatch, nullptr, HandOver::No},
    {L"-ui", SwitchMatch::Prefix, &LauncherApp::showUi, nullptr, HandOver::No},
    {L"-applyPatch", SwitchMatch::Prefix, nullptr, TakeApplyPatch, HandOver::No},
    {L"-replayGame", SwitchMatch::Prefix, nullptr, TakeReplay, HandOver::No},
    {L"-patchBase", SwitchMatch::Prefix, nullptr, TakePatchBase, HandOver::WithUpdateBase},
    {L"-runver", SwitchMatch::Prefix, nullptr, TakeRunVersion, HandOver::No},
    {L"-update", SwitchMatch::Prefix, &LauncherApp::updateMode, nullptr, HandOver::No},
    {L"-verify", SwitchMatch::Exact, &LauncherApp::verify, nullptr, HandOver::No},
    // The copy goes on with the diagnostic log that this launcher was asked for.
    {L"-logUpdate", SwitchMatch::Exact, &LauncherApp::logUpdate, nullptr, HandOver::WhenSet},
    // A script's run stays one in the copy too.
    {L"-quiet", SwitchMatch::Exact, &LauncherApp::quiet, nullptr, HandOver::WhenSet},
};

// Each row either sets a flag or takes a value, and only a flag can be passed on when set.
constexpr bool SwitchesAreWhole() {
    for (const CommandSwitch& row : kSwitches) {
        if ((row.flag == nullptr) == (row.takeValue == nullptr)) return false;
        if (row.handOver == HandOver::WhenSet && row.flag == nullptr) return false;
    }
    return true;
}
static_assert(SwitchesAreWhole());

const CommandSwitch* FindSwitch(const wchar_t* token) {
    for (const CommandSwitch& row : kSwitches) {
        const bool matches =
            row.match == SwitchMatch::Prefix ? StartsWith(token, row.name) : std::wcscmp(token, row.name) == 0;
        if (matches) return &row;
    }
    return nullptr;
}

}  // namespace

void LauncherApp::ParseArguments() {
    for (int i = 2; i < argCount; ++i) {
        const wchar_t* token = args[i];
        if (const CommandSwitch* row = FindSwitch(token)) {
            if (row->flag) {
                this->*row->flag = true;
            } else if (i + 1 < argCount) {
                // A switch that wants a value but is the last token is ignored: there is nothing to read.
                const wchar_t* value = args[++i];
                row->takeValue(*this, token, value);
            }
            continue;
        }
        AddGameArgument(token);
        extraArgs.emplace_back(token);
        std::wstring version;
        if (CastLinkVersion(token, version)) runVersion = version;
        // The game also needs this one, so it stays in the lists above.
        if (StartsWith(token, L"-qvd_gl_nogenerate")) noGenerate = true;
    }
}

std::wstring LauncherApp::HandOverSwitches(const std::string& updateBase) const {
    std::wstring switches;
    for (const CommandSwitch& row : kSwitches) {
        std::wstring passed;
        if (row.handOver == HandOver::WhenSet && this->*row.flag) passed = row.name;
        if (row.handOver == HandOver::WithUpdateBase) {
            std::wstring base = ToWide(updateBase);
            if (base.find_first_of(L" \t") != std::wstring::npos) base = L"\"" + base + L"\"";
            passed = std::wstring(row.name) + L" " + base;
        }
        if (passed.empty()) continue;
        if (!switches.empty()) switches += L' ';
        switches += passed;
    }
    return switches;
}

RunState LauncherApp::FirstRunState() const {
    if (showUi) return RunState::Menu;  // the menu wins over "-getPatch"
    if (getPatch) return RunState::GetPatch;
    return RunState::Launch;
}

void LauncherApp::AddGameArgument(const std::wstring& text) {
    gameArgs.push_back(text);
}

void LauncherApp::AddReplay(const std::wstring& quotedPath) {
    AddGameArgument(L"-replayGame");
    AddGameArgument(quotedPath);
}

void LauncherApp::SetReplayFile(const std::wstring& path) {
    replayFile = path;
}

std::wstring LauncherApp::GetGameArgumentLine() const {
    std::wstring line;
    for (const std::wstring& arg : gameArgs) {
        line += arg;
        line += L' ';
    }
    return line;
}

void LauncherApp::ResetGameArguments() {
    gameArgs = extraArgs;
}

LauncherApp& TheApp() {
    // Built on first use, so that other process-wide objects may reach it while they are constructed.
    static LauncherApp app;
    return app;
}
