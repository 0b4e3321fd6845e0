#pragma once
// Our patch file: one file that turns an old installation tree into a new one. Platform-free.
//
// Layout (integers are unsigned LEB128 varints unless a width is given):
//   8 bytes   "IVPATCH" and the format version byte 4 (a reader refuses any other version by name)
//   32 bytes  SHA-256 of everything after these 40 bytes, so a damaged file is refused before any work
//   dictionary  size D (at most kMaxDictionary), then where D > 0 the coded length and the D bytes coded
//             by the literal model of LiteralModel.h alone: text that the patch's new files share (the
//             writer puts the small added files there). Each record may copy from it and its literal
//             model looks for repeats in it, so a record still needs nothing but the patch, its old file
//             and its reference
//   count     number of records, then the records, sorted by path:
//     path    length and bytes: relative, UTF-8, "\" between folders; never absolute, no drive, no "..",
//             no empty, "." or ".." part, no ':' '/' or control characters, no part ending in '.' or ' '
//     kind    1 byte: 1 add, 2 delete, 3 patch
//     old     (delete, patch) SHA-256 of the old file (32 bytes), old size
//     new     (add, patch) SHA-256 of the new file (32 bytes), new size
//     ref     (add, patch) 0, or R: the record R places before this one (an add or a patch) is this one's
//             reference, whose new file this one may copy from as well (files that resemble each other
//             cost little); the new files are built in record order, so the reference is always complete
//             and verified first, on a re-run too
//     body    (add, patch) length, then:
//               instruction length (the bytes the instructions take as they are),
//               1 byte: how the instructions are packed: 0 stored, 1 coded,
//               (coded) the coded length; then the instruction bytes, as they are or coded (see
//               LiteralCoder.h: each byte under its field and its place in the field's varint); a coded
//               stream never stands for more than kMaxInstructionExpansion times its own length,
//               1 byte: how the literal section is packed: 0 stored, 1 coded (see LiteralCoder.h),
//               2 modelled (see LiteralModel.h; only for new files of at most kApplyWindow bytes, as
//               the model reads the whole output so far),
//               the literal section: the bytes of all literal runs in order, to its end
// The instructions rebuild the new file from left to right as pairs:
//   literal   length L: the next L bytes of the literal section go to the output
//   copy      (only while the output is short of the new size) length C; C = 0 ends the pair at once,
//             otherwise a source word S follows:
//             S even: from the old file at (end of the previous old copy) + zigzag(S >> 1), so a copy that
//                     resumes after a small change costs one byte; where the record has a reference or
//                     the patch a dictionary, T = S >> 1 tells the two apart: T even from the old file at
//                     (end of the previous old copy) + zigzag(T >> 1), T odd from the reference file
//                     followed by the dictionary, as one, at (end of the previous copy from there) +
//                     zigzag(T >> 1);
//             S odd:  from the output already written, (S >> 1) + 1 bytes back (may overlap, byte by byte)
// An add is a body against an empty old file (literals, copies from its own output, its reference and the
// dictionary).
// One literal or copy is at most kMaxRun bytes and a body of n bytes holds at most
// n * kMaxInstructionExpansion instruction bytes, so it can never declare more than about
// 2 * n * kMaxInstructionExpansion * kMaxRun bytes of output; the reader refuses sizes above that or above
// kMaxFileSize. The instruction stream and the literal section must be used to their last byte, no more
// and no less.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "patchkit/Sha256.h"

namespace literal_coding {
struct Dictionary;
}

struct TreeFile {
    std::string path;  // relative, "\" separators
    std::vector<uint8_t> bytes;
    friend bool operator==(const TreeFile&, const TreeFile&) = default;
};

// One patch file that turns the old files into the new ones: adds, deletes and patches. Empty when a path is
// not acceptable in a patch (see IsSafePatchPath) or appears twice.
std::vector<uint8_t> BuildPatch(const std::vector<TreeFile>& oldFiles, const std::vector<TreeFile>& newFiles);

// A file whose bytes the caller holds (on the build machine: mapped, so a file of any size can be read).
struct TreeFileView {
    std::string path;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
// The same for files the caller holds. `relieve`, where given, is called after each few dozen megabytes read,
// so that the caller can let the system drop the pages read so far.
std::vector<uint8_t> BuildPatch(const std::vector<TreeFileView>& oldFiles, const std::vector<TreeFileView>& newFiles,
                                const std::function<void()>& relieve);

enum class PatchChange : uint8_t { Add = 1, Delete = 2, Patch = 3 };

constexpr uint8_t kPatchFormatVersion = 4;
constexpr size_t kPatchHeaderSize = 40;
constexpr uint8_t kLiteralsStored = 0;
constexpr uint8_t kLiteralsCoded = 1;
constexpr uint8_t kLiteralsModeled = 2;
// The largest dictionary a patch may carry.
constexpr size_t kMaxDictionary = size_t(256) << 10;
constexpr uint8_t kInstructionsStored = 0;
constexpr uint8_t kInstructionsCoded = 1;
constexpr uint64_t kMaxInstructionExpansion = 64;
constexpr uint64_t kMaxRun = uint64_t(1) << 18;
constexpr uint64_t kMaxFileSize = 0x7FFFFFFF;

struct PatchRecord {
    std::string path;
    PatchChange change = PatchChange::Add;
    Sha256Digest oldHash{};  // delete, patch
    uint64_t oldSize = 0;
    Sha256Digest newHash{};  // add, patch
    uint64_t newSize = 0;
    size_t reference = 0;          // add, patch: 0, or how many records back the reference is
    Sha256Digest referenceHash{};  // the reference's new file, filled in by ReadPatch
    uint64_t referenceSize = 0;
    const uint8_t* body = nullptr;  // add, patch: points into the patch bytes given to ReadPatch
    size_t bodySize = 0;
    uint64_t bodyOffset = 0;  // add, patch: where the body starts in the patch file
    // The patch's dictionary (none where it has none), filled in by ReadPatch.
    std::shared_ptr<const literal_coding::Dictionary> dictionary;
};

// Checks the whole patch (header, checksum, every record's fields and path) and lists its records, which
// point into `data`. False with an English reason when anything is wrong.
bool ReadPatch(const uint8_t* data, size_t size, std::vector<PatchRecord>& records, std::string& error);

// A relative path that stays inside the target folder on Windows (see the rules above).
bool IsSafePatchPath(const std::string& path);

// Called with the number of bytes written so far: at 0, after each further 1/32 of the file, at the end.
using DecodeProgress = std::function<void(uint64_t produced)>;

// What a record's copies read: its old file and, where the record has one, its reference's new file. Both
// are the caller's to verify (the record says the reference's SHA-256 and size).
struct DecodeSources {
    const uint8_t* old = nullptr;
    size_t oldSize = 0;
    const uint8_t* reference = nullptr;
    size_t referenceSize = 0;
};

// Rebuilds the record's new bytes into `out`, which holds exactly record.newSize bytes, from the sources.
// Never reads or writes outside the given buffers; false with a reason when the body does not fit.
// The new SHA-256 is the caller's to check.
bool DecodeRecord(const PatchRecord& record, const DecodeSources& sources, uint8_t* out, std::string& error,
                  const DecodeProgress& progress = nullptr);
// The same for a record without a reference.
bool DecodeRecord(const PatchRecord& record, const uint8_t* old, size_t oldSize, uint8_t* out, std::string& error,
                  const DecodeProgress& progress = nullptr);

// The same into a vector, refusing records whose new size is above `limit`; also checks the new SHA-256.
bool DecodeRecordToVector(const PatchRecord& record, const std::vector<uint8_t>& old, std::vector<uint8_t>& out,
                          std::string& error, uint64_t limit = uint64_t(1) << 28,
                          const std::vector<uint8_t>* reference = nullptr);

// Bytes read at any position: a patch file, an old file, a reference file. The patch library and patchapply
// read the disk through it, so no file has to fit in memory or in the address space.
class ByteInput {
public:
    virtual uint64_t Size() const = 0;
    // Exactly `count` bytes from `offset` on; false when they cannot be read.
    virtual bool ReadAt(uint64_t offset, uint8_t* to, size_t count) = 0;

protected:
    ~ByteInput() = default;
};

// Where a new file is written, from its first byte to its last; copies from far back in the output read
// back what was written already.
class ByteOutput {
public:
    virtual bool Write(const uint8_t* data, size_t count) = 0;
    // Bytes written earlier: offset + count is never beyond what Write was given.
    virtual bool ReadBack(uint64_t offset, uint8_t* to, size_t count) = 0;

protected:
    ~ByteOutput() = default;
};

// Decoding holds at most this much of a new file in memory; copies from further back in the output are read
// back from where it is written. Old and reference files are read through buffers of kSourceWindow bytes,
// the patch through buffers of kPatchBuffer bytes, so the memory a file of any size needs is about
// kApplyWindow + 2 * kSourceWindow + 4 * kPatchBuffer, plus the patch's dictionary (kMaxDictionary at
// most) and, for a file of at most kApplyWindow bytes whose literals are modelled, the model's tables
// (about 10 MB at most, see LiteralModel.h).
constexpr size_t kApplyWindow = size_t(4) << 20;
constexpr size_t kSourceWindow = size_t(1) << 20;
constexpr size_t kPatchBuffer = size_t(64) << 10;
static_assert(kSourceWindow >= kMaxRun, "a copy fits in the buffer of its source");

// ReadPatch for a patch read through `patch`: the checksum is computed over the file in pieces, and the
// records give where their bodies are (bodyOffset) instead of pointers.
bool ReadPatch(ByteInput& patch, std::vector<PatchRecord>& records, std::string& error);

// DecodeRecord for files of any size: reads the body from `patch` at the record's bodyOffset, copies from
// `old` and `reference` (null where the record has none), and hands the new bytes to `out` in order.
// `newHash` is the SHA-256 of everything written; comparing it is the caller's.
bool DecodeRecord(const PatchRecord& record, ByteInput& patch, ByteInput* old, ByteInput* reference, ByteOutput& out,
                  Sha256Digest& newHash, std::string& error, const DecodeProgress& progress = nullptr);

// Bytes already in memory seen as a ByteInput.
class MemoryInput final : public ByteInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t count) override;

private:
    const uint8_t* data_;
    size_t size_;
};

// The SHA-256 of all the bytes of `input`, read kSourceWindow bytes at a time; false when a read fails.
bool Sha256OfInput(ByteInput& input, Sha256Digest& digest);

// The file found at a record's path before anything is changed.
struct FoundFile {
    bool exists = false;
    uint64_t size = 0;
    Sha256Digest hash{};
};

// What a record asks for, given the file found at its path: the same rule for the patch library and for
// trees in memory, so a re-run over a half-patched tree finishes the work (files already new are done).
enum class PatchStep { Write, Remove, AlreadyDone, Refuse };
PatchStep PlanRecord(const PatchRecord& record, const FoundFile& found, std::string& reason);

// Applies a whole patch to a tree held in memory, with the same checks as the patch library: every old
// file is verified first, so on failure the tree is unchanged. Paths compare without regard to ASCII case.
// New files above `limit` bytes are refused.
bool ApplyPatchToTree(const uint8_t* data, size_t size, std::vector<TreeFile>& tree, std::string& error,
                      uint64_t limit = uint64_t(1) << 28);

// Writes the header checksum of a patch whose records were assembled or changed by hand.
void SealPatch(std::vector<uint8_t>& patch);
