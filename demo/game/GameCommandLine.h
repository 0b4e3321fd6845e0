#pragma once
// What the demo game reads from its command line: the tokens as they were written, the SKU definition
// file named by "-config", the version the game was started as, and the argument line it hands to the
// launcher when it restarts. Plain text rules, no Windows header.
#include <string>
#include <vector>

struct CommandToken {
    std::wstring raw;    // as written, double quotes included
    std::wstring value;  // the double quotes removed
};

// Splits at blanks, tabs and line breaks outside double quotes. The first token is the program itself.
std::vector<CommandToken> SplitGameCommandLine(const std::wstring& commandLine);

// Everything after the program token, tokens as written and joined by one blank.
std::wstring ArgumentLineOf(const std::vector<CommandToken>& tokens);

// The value of the first "-config" pair, or empty.
std::wstring ConfigPathOf(const std::vector<CommandToken>& tokens);

// "C:\Game\IVL3EP1_english_1.2.SkuDef" gives "1.2": the text after the file name's last underscore, up to
// the extension ".SkuDef". Empty when the name is not of that form.
std::wstring VersionFromSkuDefPath(const std::wstring& path);

// "C:\Game\RetailExe\1.2\Ivl3Game.exe" gives "C:\Game\RetailExe\1.2" and "1.2".
std::wstring FolderOf(const std::wstring& path);
std::wstring FileNameOf(const std::wstring& path);

// The version the game was started as: from the "-config" file's name, else its own folder's name.
std::wstring StartedVersion(const std::vector<CommandToken>& tokens, const std::wstring& programPath);

// The launcher's arguments for a restart: "-qvd_gl_nogenerate", then the game's own arguments as written
// except the "-config" pair (the launcher adds the pair of the version it chooses) and an earlier
// "-qvd_gl_nogenerate", which a game that was itself restarted has received from its launcher.
std::wstring RestartArguments(const std::vector<CommandToken>& tokens);
