#include "patchkit/EmptiedFolders.h"

#include <algorithm>
#include <set>

namespace {

size_t Depth(const std::string& path) {
    return size_t(std::count(path.begin(), path.end(), '\\'));
}

// Windows names compare without regard to case; a patch never holds two paths that differ only in case.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::vector<std::string> FoldersOfDeletedFiles(const std::vector<PatchRecord>& records) {
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const PatchRecord& record : records) {
        if (record.change != PatchChange::Delete) continue;
        for (size_t slash = record.path.rfind('\\'); slash != std::string::npos && slash > 0;
             slash = record.path.rfind('\\', slash - 1)) {
            const std::string folder = record.path.substr(0, slash);
            if (seen.insert(LowerAscii(folder)).second) folders.push_back(folder);
        }
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    return folders;
}
