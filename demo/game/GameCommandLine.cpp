// The demo game's command-line rules. Only double quotes group; a backslash is an ordinary character,
// which is how the launcher writes the paths it passes (a path never ends in a backslash there).
#include "demo/game/GameCommandLine.h"

namespace {

// The switch is compared with a token's raw form, so only an unquoted "-config" written exactly
// so, lower case included, is found.
constexpr wchar_t kConfigSwitch[] = L"-config";
constexpr wchar_t kSkuDefExtension[] = L".SkuDef";
constexpr wchar_t kNoGenerateSwitch[] = L"-qvd_gl_nogenerate";

// Only these four characters separate tokens; any other character, whitespace or not, belongs to a
// token.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
    if (text.size() < tail.size()) return false;
    const size_t start = text.size() - tail.size();
    for (size_t i = 0; i < tail.size(); ++i) {
        if (LowerAscii(text[start + i]) != LowerAscii(tail[i])) return false;
    }
    return true;
}

// Index of the "-config" token, or the token count when there is none with a value after it.
size_t ConfigIndex(const std::vector<CommandToken>& tokens) {
    // Starting at 1 skips the program token, and stopping before the last token means a "-config"
    // found always has a value after it; a trailing "-config" counts as none.
    for (size_t i = 1; i + 1 < tokens.size(); ++i) {
        if (tokens[i].raw == kConfigSwitch) return i;
    }
    return tokens.size();
}

}  // namespace

std::vector<CommandToken> SplitGameCommandLine(const std::wstring& commandLine) {
    std::vector<CommandToken> tokens;
    size_t i = 0;
    while (i < commandLine.size()) {
        if (IsSpace(commandLine[i])) {
            ++i;
            continue;
        }
        CommandToken token;
        bool quoted = false;
        // A token runs until a separator outside quotes, and quotes may open or close mid-token:
        // a"b c"d is one token with raw a"b c"d and value ab cd. An unclosed quote takes the rest
        // of the line into the token.
        for (; i < commandLine.size() && (quoted || !IsSpace(commandLine[i])); ++i) {
            const wchar_t c = commandLine[i];
            // The raw form keeps every character and the value drops each double quote, so the
            // token "" has raw "" but an empty value.
            token.raw += c;
            if (c == L'"') {
                quoted = !quoted;
            } else {
                token.value += c;
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

std::wstring ArgumentLineOf(const std::vector<CommandToken>& tokens) {
    std::wstring line;
    for (size_t i = 1; i < tokens.size(); ++i) {
        // Every token holds at least one character, so the line is empty only before the first
        // argument, and no blank leads it.
        if (!line.empty()) line += L' ';
        line += tokens[i].raw;
    }
    return line;
}

std::wstring ConfigPathOf(const std::vector<CommandToken>& tokens) {
    const size_t index = ConfigIndex(tokens);
    // Reading index + 1 stays in range because ConfigIndex only returns an index with a token
    // after it.
    return index < tokens.size() ? tokens[index + 1].value : std::wstring();
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    // A path with no slash or backslash has no folder and gives empty text.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring VersionFromSkuDefPath(const std::wstring& path) {
    const std::wstring name = FileNameOf(path);
    // The extension is compared without regard to ASCII case, so "IVL3EP1_english_1.2.skudef"
    // gives "1.2"; a name without an underscore gives empty text.
    if (!EndsWithNoCase(name, kSkuDefExtension)) return {};
    const std::wstring stem = name.substr(0, name.size() - std::wstring(kSkuDefExtension).size());
    const size_t underscore = stem.rfind(L'_');
    if (underscore == std::wstring::npos) return {};
    return stem.substr(underscore + 1);
}

std::wstring StartedVersion(const std::vector<CommandToken>& tokens, const std::wstring& programPath) {
    const std::wstring fromConfig = VersionFromSkuDefPath(ConfigPathOf(tokens));
    // With no "-config" pair, or a file name not of the SkuDef form, the program's own folder name
    // is used instead.
    return fromConfig.empty() ? FileNameOf(FolderOf(programPath)) : fromConfig;
}

std::wstring RestartArguments(const std::vector<CommandToken>& tokens) {
    const size_t config = ConfigIndex(tokens);
    std::wstring line = kNoGenerateSwitch;
    for (size_t i = 1; i < tokens.size(); ++i) {
        // With no "-config" pair, config equals the token count, so neither test ever matches an
        // argument.
        if (i == config || i == config + 1) continue;
        // A restarted game got the switch from its launcher too: it is given once, in front.
        if (tokens[i].raw.starts_with(kNoGenerateSwitch)) continue;
        line += L' ';
        line += tokens[i].raw;
    }
    return line;
}
