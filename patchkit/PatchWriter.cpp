// Writing a patch file from two trees held in memory.
#include <algorithm>
#include <cstring>
#include <map>

#include "patchkit/DeltaEncoder.h"
#include "patchkit/PatchFormat.h"

namespace {

void PutVarint(std::vector<uint8_t>& out, uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

void PutDigest(std::vector<uint8_t>& out, const Sha256Digest& digest)
{
    out.insert(out.end(), digest.begin(), digest.end());
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Files by their path as Windows compares it; false when a path is unusable or there twice.
bool IndexTree(const std::vector<TreeFile>& files, std::map<std::string, const TreeFile*>& byPath)
{
    for (const TreeFile& file : files) {
        if (!IsSafePatchPath(file.path) || !byPath.emplace(LowerAscii(file.path), &file).second)
            return false;
    }
    return true;
}

void PutRecord(std::vector<uint8_t>& out, const TreeFile* oldFile, const TreeFile* newFile)
{
    const TreeFile& named = newFile ? *newFile : *oldFile;
    PutVarint(out, named.path.size());
    out.insert(out.end(), named.path.begin(), named.path.end());
    const PatchChange change = !oldFile ? PatchChange::Add : !newFile ? PatchChange::Delete : PatchChange::Patch;
    out.push_back(uint8_t(change));
    if (oldFile) {
        PutDigest(out, Sha256Of(oldFile->bytes.data(), oldFile->bytes.size()));
        PutVarint(out, oldFile->bytes.size());
    }
    if (!newFile)
        return;
    PutDigest(out, Sha256Of(newFile->bytes.data(), newFile->bytes.size()));
    PutVarint(out, newFile->bytes.size());
    static const std::vector<uint8_t> none;
    const std::vector<uint8_t>& old = oldFile ? oldFile->bytes : none;
    const std::vector<uint8_t> body = DeltaEncoder(old.data(), old.size()).Encode(newFile->bytes.data(),
                                                                                 newFile->bytes.size());
    PutVarint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<uint8_t> BuildPatch(const std::vector<TreeFile>& oldFiles, const std::vector<TreeFile>& newFiles)
{
    std::map<std::string, const TreeFile*> oldByPath, newByPath;
    if (!IndexTree(oldFiles, oldByPath) || !IndexTree(newFiles, newByPath))
        return {};
    for (const TreeFile& file : newFiles)
        if (file.bytes.size() > kMaxFileSize)
            return {};

    // Records in path order; files that did not change are left out.
    std::map<std::string, std::pair<const TreeFile*, const TreeFile*>> changes;
    for (const auto& [key, file] : oldByPath)
        changes[key].first = file;
    for (const auto& [key, file] : newByPath) {
        auto& change = changes[key];
        if (change.first && change.first->bytes == file->bytes)
            changes.erase(key);
        else
            change.second = file;
    }

    std::vector<uint8_t> patch = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
    patch.resize(kPatchHeaderSize, 0);
    PutVarint(patch, changes.size());
    for (const auto& [key, files] : changes)
        PutRecord(patch, files.first, files.second);
    SealPatch(patch);
    return patch;
}
