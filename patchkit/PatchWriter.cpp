// Writing a patch file from two trees: held in memory, or mapped by the caller (files of any size on the
// build machine, whose pages the caller may drop as they are read).
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "patchkit/DeltaEncoder.h"

#include "base/AsciiCase.h"
#include "patchkit/LiteralModel.h"
#include "patchkit/PatchFormat.h"

namespace {

void PutVarint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

void PutDigest(std::vector<uint8_t>& out, const Sha256Digest& digest) {
    out.insert(out.end(), digest.begin(), digest.end());
}

// Large files are hashed and compared as the encoder reads them, with a word to the caller after each
// piece that the bytes read so far need not stay in memory.
constexpr size_t kRelieveStep = DeltaEncoder::kRelieveStep;

// A reference is tried only while the old file and the reference together stay below this: the encoder
// joins them in memory.
constexpr size_t kMaxJoinedSize = size_t(256) << 20;
// Files below this size are encoded several ways (references, short repeats), and the smallest is kept.
constexpr size_t kTrySmallFileChoicesBelow = size_t(1) << 20;
constexpr size_t kLongOwnMatch = 24;
// Added files below this size go into the patch's dictionary while it has room.
constexpr size_t kDictionarySourceBelow = size_t(64) << 10;
constexpr size_t kMinDictionary = 1024;

// Files by their path as Windows compares it; false when a path is unusable or there twice.
bool IndexTree(const std::vector<TreeFileView>& files, std::map<std::string, const TreeFileView*>& byPath) {
    for (const TreeFileView& file : files) {
        if (!IsSafePatchPath(file.path) || !byPath.emplace(AsciiLowered(file.path), &file).second) return false;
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
    size_t Find(const TreeFileView& bytes, size_t index) {
        std::map<size_t, size_t> votes;
        ForEachAnchor(bytes, [&](uint64_t hash) {
            const auto found = anchors_.find(hash);
            if (found != anchors_.end()) ++votes[found->second];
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
    static void ForEachAnchor(const TreeFileView& bytes, Visit visit) {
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

// The patch's dictionary: the small added files, as many as it holds. Added text shares much (licence
// headers, includes, common declarations) that each file alone would pay for again; in the dictionary
// it is coded once, with all of it as context, and each added file is then mostly a copy from it.
std::vector<uint8_t> BuildDictionary(const std::vector<const TreeFileView*>& added) {
    std::vector<uint8_t> dictionary;
    for (const TreeFileView* file : added) {
        if (file->size >= kDictionarySourceBelow || dictionary.size() + file->size > kMaxDictionary) continue;
        dictionary.insert(dictionary.end(), file->data, file->data + file->size);
    }
    // A few bytes are cheaper in their own records than behind the dictionary's length fields.
    if (dictionary.size() < kMinDictionary) dictionary.clear();
    return dictionary;
}

// The dictionary's size and, where it is not empty, its bytes coded by the literal model alone. Data that
// does not code smaller (packed already) makes no dictionary: it would only slow the reader down.
std::unique_ptr<literal_coding::Dictionary> PutDictionary(std::vector<uint8_t>& out, std::vector<uint8_t> text) {
    std::vector<uint8_t> coded;
    if (!text.empty()) {
        literal_coding::ModelEncoder coder{literal_coding::LiteralModel(text.size())};
        for (size_t at = 0; at < text.size(); ++at) coder.Byte(text.data(), at);
        coded = coder.Finish();
    }
    if (coded.size() > text.size() / 10 * 9) text.clear();
    PutVarint(out, text.size());
    if (text.empty()) return nullptr;
    PutVarint(out, coded.size());
    out.insert(out.end(), coded.begin(), coded.end());
    return std::make_unique<literal_coding::Dictionary>(literal_coding::Dictionary{std::move(text)});
}

Sha256Digest HashOf(const TreeFileView& file, const std::function<void()>& relieve) {
    Sha256 sum;
    for (size_t at = 0; at < file.size; at += kRelieveStep) {
        sum.Update(file.data + at, std::min(kRelieveStep, file.size - at));
        if (relieve) relieve();
    }
    return sum.Finish();
}

bool SameBytes(const TreeFileView& a, const TreeFileView& b, const std::function<void()>& relieve) {
    if (a.size != b.size) return false;
    for (size_t at = 0; at < a.size; at += kRelieveStep) {
        const bool same = std::memcmp(a.data + at, b.data + at, std::min(kRelieveStep, a.size - at)) == 0;
        if (relieve) relieve();
        if (!same) return false;
    }
    return true;
}

// How a record may be encoded: the patch's dictionary, and the caller to relieve.
struct Encoding {
    const literal_coding::Dictionary* dictionary = nullptr;
    std::function<void()> relieve;
};

// The smallest body for the new file against the old one and, where one is offered, against the old one
// and an earlier new file (`reference` records back; it becomes 0 where no reference pays). Small files
// are tried with short repeats copied and with short repeats left to the literal model as well.
std::vector<uint8_t> EncodeBody(const TreeFileView& old, const TreeFileView& newFile,
                                const std::vector<std::pair<size_t, const TreeFileView*>>& candidates,
                                size_t& reference, const Encoding& encoding) {
    std::vector<DeltaEncoder::Options> tries(1);
    tries[0].dictionary = encoding.dictionary;
    if (newFile.size < kTrySmallFileChoicesBelow) {
        tries.push_back(tries[0]);
        tries[1].minOwnMatch = kLongOwnMatch;
    }
    std::vector<uint8_t> best;
    const auto consider = [&](const DeltaEncoder& encoder, size_t back) {
        for (const DeltaEncoder::Options& options : tries) {
            std::vector<uint8_t> body = encoder.Encode(newFile.data, newFile.size, options);
            // A reference costs a varint more and makes the record wait for the file: it must pay.
            if (best.empty() || body.size() + (back != 0 ? 2 : 0) < best.size()) {
                best = std::move(body);
                reference = back;
            }
        }
    };
    reference = 0;
    // In a patch with a dictionary, every record may copy from it: it follows the reference file.
    const std::vector<uint8_t>* dictionary = encoding.dictionary ? &encoding.dictionary->bytes : nullptr;
    if (!dictionary) {
        consider(DeltaEncoder(old.data, old.size, encoding.relieve), 0);
    } else if (old.size < kTrySmallFileChoicesBelow) {
        consider(DeltaEncoder(old.data, old.size, dictionary->data(), dictionary->size(), encoding.relieve), 0);
    } else {
        // A large old file is not copied to be joined with the dictionary: the builder's memory stays that
        // of the encoder's index.
        consider(DeltaEncoder(old.data, old.size, nullptr, 0, encoding.relieve), 0);
    }
    for (const auto& [back, file] : candidates) {
        std::vector<uint8_t> space(file->data, file->data + file->size);
        if (dictionary) space.insert(space.end(), dictionary->begin(), dictionary->end());
        if (old.size + space.size() <= kMaxJoinedSize)
            consider(DeltaEncoder(old.data, old.size, space.data(), space.size(), encoding.relieve), back);
    }
    return best;
}

void PutRecord(std::vector<uint8_t>& out, const TreeFileView* oldFile, const TreeFileView* newFile,
               const std::vector<std::pair<size_t, const TreeFileView*>>& candidates, const Encoding& encoding) {
    const TreeFileView& named = newFile ? *newFile : *oldFile;
    PutVarint(out, named.path.size());
    out.insert(out.end(), named.path.begin(), named.path.end());
    const PatchChange change = !oldFile ? PatchChange::Add : !newFile ? PatchChange::Delete : PatchChange::Patch;
    out.push_back(uint8_t(change));
    if (oldFile) {
        PutDigest(out, HashOf(*oldFile, encoding.relieve));
        PutVarint(out, oldFile->size);
    }
    if (!newFile) return;
    PutDigest(out, HashOf(*newFile, encoding.relieve));
    PutVarint(out, newFile->size);
    static const TreeFileView none;
    size_t reference = 0;
    const std::vector<uint8_t> body = EncodeBody(oldFile ? *oldFile : none, *newFile, candidates, reference, encoding);
    PutVarint(out, reference);
    PutVarint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<uint8_t> BuildPatch(const std::vector<TreeFileView>& oldFiles, const std::vector<TreeFileView>& newFiles,
                                const std::function<void()>& relieve) {
    std::map<std::string, const TreeFileView*> oldByPath, newByPath;
    if (!IndexTree(oldFiles, oldByPath) || !IndexTree(newFiles, newByPath)) return {};
    for (const TreeFileView& file : newFiles)
        if (file.size > kMaxFileSize) return {};

    // Records in path order; files that did not change are left out.
    std::map<std::string, std::pair<const TreeFileView*, const TreeFileView*>> changes;
    for (const auto& [key, file] : oldByPath) changes[key].first = file;
    for (const auto& [key, file] : newByPath) {
        auto& change = changes[key];
        if (change.first && SameBytes(*change.first, *file, relieve))
            changes.erase(key);
        else
            change.second = file;
    }

    std::vector<uint8_t> patch = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
    patch.resize(kPatchHeaderSize, 0);
    std::vector<const TreeFileView*> added;
    for (const auto& [key, files] : changes)
        if (!files.first && files.second) added.push_back(files.second);
    const std::unique_ptr<literal_coding::Dictionary> dictionary = PutDictionary(patch, BuildDictionary(added));
    const Encoding encoding{dictionary.get(), relieve};
    PutVarint(patch, changes.size());
    ReferenceFinder finder;
    std::vector<const TreeFileView*> written;  // the new file of each record so far, or null
    size_t largest = SIZE_MAX;
    for (const auto& [key, files] : changes) {
        const size_t index = written.size();
        const size_t found = files.second ? finder.Find(*files.second, index) : SIZE_MAX;
        std::vector<std::pair<size_t, const TreeFileView*>> candidates;
        if (found != SIZE_MAX) candidates.emplace_back(index - found, written[found]);
        if (files.second && files.second->size < kTrySmallFileChoicesBelow) {
            if (index > 0 && written[index - 1] && found != index - 1) candidates.emplace_back(1, written[index - 1]);
            if (largest != SIZE_MAX && largest != found && largest != index - 1)
                candidates.emplace_back(index - largest, written[largest]);
        }
        PutRecord(patch, files.first, files.second, candidates, encoding);
        written.push_back(files.second);
        if (files.second && files.second->size < kTrySmallFileChoicesBelow &&
            (largest == SIZE_MAX || files.second->size > written[largest]->size))
            largest = index;
    }
    SealPatch(patch);
    return patch;
}

std::vector<uint8_t> BuildPatch(const std::vector<TreeFile>& oldFiles, const std::vector<TreeFile>& newFiles) {
    const auto views = [](const std::vector<TreeFile>& files) {
        std::vector<TreeFileView> seen;
        for (const TreeFile& file : files)
            seen.push_back(TreeFileView{file.path, file.bytes.data(), file.bytes.size()});
        return seen;
    };
    return BuildPatch(views(oldFiles), views(newFiles), nullptr);
}
