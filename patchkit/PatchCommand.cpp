/*
 * Splits the library's command text into a patch file name and a target folder, each quoted or
 * bare, with blanks trimmed around both.
 */
#include "patchkit/PatchCommand.h"

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Keeps the first to the last non-blank inclusive: "  a b " gives first 2, last 4, length 3,
    // so "a b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool SplitPatchCommand(const std::string& text, std::string& patchFile, std::string& folder) {
    const std::string command = Trimmed(text);
    size_t rest = 0;
    if (!command.empty() && command[0] == '"') {
        const size_t close = command.find('"', 1);
        if (close == std::string::npos) return false;
        patchFile = command.substr(1, close - 1);
        rest = close + 1;
    } else {
        // Without a blank, rest is npos and the whole command becomes the patch file.
        rest = command.find_first_of(" \t");
        patchFile = command.substr(0, rest);
    }
    folder = rest < command.size() ? Trimmed(command.substr(rest)) : std::string();
    // A quoted folder is allowed too.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
        folder.pop_back();
        folder.erase(0, 1);
    }
    if (folder.empty()) folder = ".";
    return !patchFile.empty();
}
