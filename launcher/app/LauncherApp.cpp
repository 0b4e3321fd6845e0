// The command-line rules of the launcher and the game's argument list. Platform-free.
#include "launcher/app/LauncherApp.h"

#include <cwchar>

#include "launcher/config/TextConversion.h"
#include "launcher/app/RunStateLoop.h"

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

// The switches this launcher added ("-verify", "-logUpdate") match only as written, case included: a game
// argument that merely begins with one of them still reaches the game.
bool IsExactly(const wchar_t* text, const wchar_t* word) {
    return std::wcscmp(text, word) == 0;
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

static std::wstring WithoutSurroundingQuotes(const std::wstring& text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
    return text;
}

void LauncherApp::ParseArguments() {
    // A switch that wants a value but is the last token is ignored: there is nothing to read after it.
    auto takeValue = [this](int& i) -> const wchar_t* { return (i + 1 < argCount) ? args[++i] : nullptr; };

    for (int i = 2; i < argCount; ++i) {
        const wchar_t* token = args[i];
        if (StartsWith(token, L"-getPatch")) {
            getPatch = true;
        } else if (StartsWith(token, L"-ui")) {
            showUi = true;
        } else if (StartsWith(token, L"-applyPatch")) {
            if (const wchar_t* value = takeValue(i)) applyPatch = value;
        } else if (StartsWith(token, L"-replayGame")) {
            if (const wchar_t* value = takeValue(i)) {
                replayGame = true;
                replayFile = value;
                AddGameArgument(token);
                AddGameArgument(value);
            }
        } else if (StartsWith(token, L"-patchBase")) {
            // The update hand-over quotes a base that holds blanks (a local folder such as "C:\My Updates").
            if (const wchar_t* value = takeValue(i)) patchBase = ToNarrow(WithoutSurroundingQuotes(value));
        } else if (StartsWith(token, L"-runver")) {
            if (const wchar_t* value = takeValue(i)) runVersion = value;
        } else if (StartsWith(token, L"-update")) {
            updateMode = true;
        } else if (IsExactly(token, L"-verify")) {
            verify = true;
        } else if (IsExactly(token, L"-logUpdate")) {
            logUpdate = true;
        } else {
            AddGameArgument(token);
            extraArgs.emplace_back(token);
            std::wstring version;
            if (CastLinkVersion(token, version)) runVersion = version;
            // The game also needs this one, so it stays in the lists above.
            if (StartsWith(token, L"-qvd_gl_nogenerate")) noGenerate = true;
        }
    }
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
