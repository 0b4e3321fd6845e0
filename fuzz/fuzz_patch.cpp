// Any bytes as a patch for a small tree held in memory. The first byte chooses how they are used:
//   even  the rest is the whole patch file, as read from disk;
//   odd   the rest follows a correct header and checksum, so the dictionary, the records and the
//         instructions themselves are exercised (random bytes would almost never pass the checksum).
// Properties: the reader and decoder stay inside their buffers (the sanitizers watch); a refused patch
// leaves the tree exactly as it was and says why; an accepted patch yields files with the promised hashes,
// and applying it a second time succeeds and changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "patchkit/PatchFormat.h"

namespace {

std::vector<uint8_t> Text(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// make_seeds builds its patch seeds against the same tree.
std::vector<TreeFile> SmallTree() {
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 300; ++i) pattern.push_back(uint8_t(i * 7));
    return {{"a", Text("the first file of the tree")}, {"b.bin", pattern}, {"Data\\c.txt", Text("c")}, {"empty", {}}};
}

// New files of the fuzzed patches stay small, so a run's memory says nothing about hostile sizes.
constexpr uint64_t kLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> patch;
    if (data[0] & 1) {
        patch = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
        patch.resize(kPatchHeaderSize);
        patch.insert(patch.end(), data + 1, data + size);
        SealPatch(patch);
    } else {
        patch.assign(data + 1, data + size);
    }

    const std::vector<TreeFile> original = SmallTree();
    std::vector<TreeFile> tree = original;
    std::string error;
    if (!ApplyPatchToTree(patch.data(), patch.size(), tree, error, kLimit)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(tree == original);
        return 0;
    }
    std::vector<PatchRecord> records;
    FUZZ_CHECK(ReadPatch(patch.data(), patch.size(), records, error));
    for (const PatchRecord& record : records) {
        FUZZ_CHECK(IsSafePatchPath(record.path));
        if (record.change == PatchChange::Delete) continue;
        bool found = false;
        for (const TreeFile& file : tree) {
            if (file.path.size() == record.path.size() &&
                strncasecmp(file.path.c_str(), record.path.c_str(), file.path.size()) == 0) {
                FUZZ_CHECK(Sha256Of(file.bytes.data(), file.bytes.size()) == record.newHash);
                found = true;
            }
        }
        FUZZ_CHECK(found);
    }
    const std::vector<TreeFile> once = tree;
    FUZZ_CHECK(ApplyPatchToTree(patch.data(), patch.size(), tree, error, kLimit));
    FUZZ_CHECK(tree == once);
    return 0;
}
