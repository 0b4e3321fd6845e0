// Reads two installation folders into memory and hands them to BuildPatch.
#include "patchkit/PatchBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "patchkit/PatchFormat.h"

namespace fs = std::filesystem;

namespace {

bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Every regular file below `root`, with paths relative to it and "\" between folders.
bool ReadTree(const std::string& root, std::vector<TreeFile>& files, std::string& error)
{
    std::error_code code;
    if (!fs::is_directory(root, code)) {
        error = root + ": not a folder";
        return false;
    }
    fs::recursive_directory_iterator walk(root, code), end;
    for (; !code && walk != end; walk.increment(code)) {
        if (!walk->is_regular_file(code))
            continue;
        std::string relative = fs::relative(walk->path(), root, code).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        TreeFile file{relative, {}};
        if (!ReadFileBytes(walk->path(), file.bytes)) {
            error = walk->path().string() + ": cannot be read";
            return false;
        }
        files.push_back(std::move(file));
    }
    if (code) {
        error = root + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace

bool BuildTreePatch(const std::string& oldDir, const std::string& newDir, std::vector<uint8_t>& patch,
                    std::string& error)
{
    std::vector<TreeFile> oldFiles, newFiles;
    if (!ReadTree(oldDir, oldFiles, error) || !ReadTree(newDir, newFiles, error))
        return false;
    for (const std::vector<TreeFile>* tree : {&oldFiles, &newFiles}) {
        for (const TreeFile& file : *tree) {
            if (!IsSafePatchPath(file.path)) {
                error = file.path + ": this name cannot be written into a patch";
                return false;
            }
        }
    }
    patch = BuildPatch(oldFiles, newFiles);
    if (patch.empty()) {
        error = "two files differ only in the case of their names, or a file is larger than 2 GB";
        return false;
    }
    return true;
}
