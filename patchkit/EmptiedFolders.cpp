/*
 * Gathers the folders above each deleted record's path, each once regardless of ASCII case,
 * deepest first.
 */
#include "patchkit/EmptiedFolders.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <set>

namespace {

// Depth is the count of backslashes: "a\b\c" has 2.
size_t Depth(const std::string& path) {
    return size_t(std::count(path.begin(), path.end(), '\\'));
}

}  // namespace

std::vector<std::string> FoldersOfDeletedFiles(const std::vector<PatchRecord>& records) {
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const PatchRecord& record : records) {
        if (record.change != PatchChange::Delete) continue;
        // Walks back from the last backslash: "a\b\f.txt" yields "a\b" then "a"; stopping at
        // position 0 keeps a leading backslash from yielding an empty folder.
        for (size_t slash = record.path.rfind('\\'); slash != std::string::npos && slash > 0;
             slash = record.path.rfind('\\', slash - 1)) {
            const std::string folder = record.path.substr(0, slash);
            // Windows names compare without regard to case; a patch never holds two paths that differ only in case.
            if (seen.insert(AsciiLowered(folder)).second) folders.push_back(folder);
        }
    }
    // The stable sort keeps first-seen order among folders of equal depth.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    return folders;
}
