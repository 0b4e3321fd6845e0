// Writing a patch file from two trees: held in memory, or mapped by the caller (files of any size on the
// build machine, whose pages the caller may drop as they are read).
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <map>
#include <unordered_map>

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

// Large files are hashed and compared as the encoder reads them, with a word to the caller after each
// piece that the bytes read so far need not stay in memory.
constexpr size_t kRelieveStep = DeltaEncoder::kRelieveStep;

// A reference is tried only while the old file and the reference together stay below this: the encoder
// joins them in memory.
constexpr size_t kMaxJoinedSize = size_t(256) << 20;

// Files by their path as Windows compares it; false when a path is unusable or there twice.
bool IndexTree(const std::vector<TreeFileView>& files, std::map<std::string, const TreeFileView*>& byPath)
{
    for (const TreeFileView& file : files) {
        if (!IsSafePatchPath(file.path) || !byPath.emplace(LowerAscii(file.path), &file).second)
            return false;
    }
    return true;
}

// Finds, for each new file, the earlier new file of the patch that shares the most 16-byte blocks with it.
// Blocks are taken where their hash has its low bits clear, so the same text picks the same blocks in
// both files whatever its position. Only a file's first few thousand blocks count: enough to tell which
// file resembles it, without indexing every block of a large program.
class ReferenceFinder {
public:
    // The index of the earlier file that shares the most with `bytes` (none: SIZE_MAX), then remembers
    // `bytes` as file `index`.
    size_t Find(const TreeFileView& bytes, size_t index)
    {
        std::map<size_t, size_t> votes;
        ForEachAnchor(bytes, [&](uint64_t hash) {
            const auto found = anchors_.find(hash);
            if (found != anchors_.end())
                ++votes[found->second];
        });
        size_t best = SIZE_MAX, bestVotes = kMinVotes - 1;
        for (const auto& [file, count] : votes) {
            if (count > bestVotes) {
                best = file;
                bestVotes = count;
            }
        }
        ForEachAnchor(bytes, [&](uint64_t hash) { anchors_[hash] = index; });
        return best;
    }

private:
    static constexpr size_t kBlock = 16;
    static constexpr size_t kMinVotes = 2;
    static constexpr size_t kMaxAnchors = 8192;

    template <typename Visit>
    static void ForEachAnchor(const TreeFileView& bytes, Visit visit)
    {
        size_t anchors = 0;
        for (size_t at = 0; at + kBlock <= bytes.size && anchors < kMaxAnchors; ++at) {
            uint64_t a, b;
            std::memcpy(&a, bytes.data + at, 8);
            std::memcpy(&b, bytes.data + at + 8, 8);
            uint64_t hash = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full;
            hash ^= hash >> 31;
            if ((hash & 7) == 0) {
                visit(hash);
                ++anchors;
            }
        }
    }

    std::unordered_map<uint64_t, size_t> anchors_;
};

Sha256Digest HashOf(const TreeFileView& file, const std::function<void()>& relieve)
{
    Sha256 sum;
    for (size_t at = 0; at < file.size; at += kRelieveStep) {
        sum.Update(file.data + at, std::min(kRelieveStep, file.size - at));
        if (relieve)
            relieve();
    }
    return sum.Finish();
}

bool SameBytes(const TreeFileView& a, const TreeFileView& b, const std::function<void()>& relieve)
{
    if (a.size != b.size)
        return false;
    for (size_t at = 0; at < a.size; at += kRelieveStep) {
        const bool same = std::memcmp(a.data + at, b.data + at, std::min(kRelieveStep, a.size - at)) == 0;
        if (relieve)
            relieve();
        if (!same)
            return false;
    }
    return true;
}

// The smaller of the bodies without and with the reference; `reference` becomes 0 where none pays.
std::vector<uint8_t> EncodeBody(const TreeFileView& old, const TreeFileView& newFile,
                                const TreeFileView* referenceFile, size_t& reference,
                                const std::function<void()>& relieve)
{
    std::vector<uint8_t> body = DeltaEncoder(old.data, old.size, relieve).Encode(newFile.data, newFile.size);
    if (!referenceFile || old.size + referenceFile->size > kMaxJoinedSize) {
        reference = 0;
        return body;
    }
    std::vector<uint8_t> withReference =
        DeltaEncoder(old.data, old.size, referenceFile->data, referenceFile->size, relieve)
            .Encode(newFile.data, newFile.size);
    if (withReference.size() + 2 < body.size())
        return withReference;
    reference = 0;
    return body;
}

void PutRecord(std::vector<uint8_t>& out, const TreeFileView* oldFile, const TreeFileView* newFile,
               const TreeFileView* referenceFile, size_t reference, const std::function<void()>& relieve)
{
    const TreeFileView& named = newFile ? *newFile : *oldFile;
    PutVarint(out, named.path.size());
    out.insert(out.end(), named.path.begin(), named.path.end());
    const PatchChange change = !oldFile ? PatchChange::Add : !newFile ? PatchChange::Delete : PatchChange::Patch;
    out.push_back(uint8_t(change));
    if (oldFile) {
        PutDigest(out, HashOf(*oldFile, relieve));
        PutVarint(out, oldFile->size);
    }
    if (!newFile)
        return;
    PutDigest(out, HashOf(*newFile, relieve));
    PutVarint(out, newFile->size);
    static const TreeFileView none;
    const std::vector<uint8_t> body =
        EncodeBody(oldFile ? *oldFile : none, *newFile, referenceFile, reference, relieve);
    PutVarint(out, reference);
    PutVarint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<uint8_t> BuildPatch(const std::vector<TreeFileView>& oldFiles, const std::vector<TreeFileView>& newFiles,
                                const std::function<void()>& relieve)
{
    std::map<std::string, const TreeFileView*> oldByPath, newByPath;
    if (!IndexTree(oldFiles, oldByPath) || !IndexTree(newFiles, newByPath))
        return {};
    for (const TreeFileView& file : newFiles)
        if (file.size > kMaxFileSize)
            return {};

    // Records in path order; files that did not change are left out.
    std::map<std::string, std::pair<const TreeFileView*, const TreeFileView*>> changes;
    for (const auto& [key, file] : oldByPath)
        changes[key].first = file;
    for (const auto& [key, file] : newByPath) {
        auto& change = changes[key];
        if (change.first && SameBytes(*change.first, *file, relieve))
            changes.erase(key);
        else
            change.second = file;
    }

    std::vector<uint8_t> patch = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
    patch.resize(kPatchHeaderSize, 0);
    PutVarint(patch, changes.size());
    ReferenceFinder finder;
    std::vector<const TreeFileView*> written;  // the new file of each record so far, or null
    for (const auto& [key, files] : changes) {
        const size_t index = written.size();
        const size_t found = files.second ? finder.Find(*files.second, index) : SIZE_MAX;
        const TreeFileView* referenceFile = found != SIZE_MAX ? written[found] : nullptr;
        PutRecord(patch, files.first, files.second, referenceFile, found != SIZE_MAX ? index - found : 0, relieve);
        written.push_back(files.second);
    }
    SealPatch(patch);
    return patch;
}

std::vector<uint8_t> BuildPatch(const std::vector<TreeFile>& oldFiles, const std::vector<TreeFile>& newFiles)
{
    const auto views = [](const std::vector<TreeFile>& files) {
        std::vector<TreeFileView> seen;
        for (const TreeFile& file : files)
            seen.push_back(TreeFileView{file.path, file.bytes.data(), file.bytes.size()});
        return seen;
    };
    return BuildPatch(views(oldFiles), views(newFiles), nullptr);
}
