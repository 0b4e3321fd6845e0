// Greedy matching against three sources, longest wins at each position of the new file:
//  - the old file at the same distance as the last two old copies (a small change resynchronises at once,
//    even after a short copy from elsewhere),
//  - the old file through a hash of 16-byte blocks taken every `stride_` bytes (moved or shifted data); a
//    hash keeps a few positions, since binaries repeat short blocks and the first one found is often not
//    the one that goes on matching; the stride grows with the old file, so the index never takes more
//    than kMaxIndexEntries blocks and a 2 GB file is indexed in the same memory as a 16 MB one (moved
//    data is still found when it runs for a stride and a block),
//  - the new file's own earlier bytes through a hash of 6 bytes (repeats inside added or changed data).
#include "patchkit/DeltaEncoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "patchkit/LiteralCoder.h"
#include "patchkit/LiteralModel.h"
#include "patchkit/PatchFormat.h"

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kMinResumeMatch = 6;
constexpr size_t kMaxIndexEntries = size_t(1) << 22;
constexpr size_t kWays = 4;
constexpr int64_t kNear = 32;
constexpr size_t kNearEnough = 64;
constexpr size_t kModelMustSave = 16;

inline uint64_t Load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline uint32_t BlockHash(const uint8_t* p, int bits) {
    uint64_t h = Load64(p) * 0x9E3779B97F4A7C15ull ^ Load64(p + 8) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return uint32_t((h * 0xBF58476D1CE4E5B9ull) >> (64 - bits));
}

inline uint32_t OwnHash(const uint8_t* p, int bits) {
    const uint64_t six = Load64(p) & 0xFFFFFFFFFFFFull;
    return uint32_t((six * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// How many bytes from a and b agree, at most `limit`.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        const uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff != 0) return n + size_t(__builtin_ctzll(diff) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

int BitsFor(size_t entries) {
    int bits = 10;
    while (bits < 30 && (size_t(1) << bits) < entries * 2) ++bits;
    return bits;
}

void PutVarint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

uint64_t Zigzag(int64_t value) {
    return (uint64_t(value) << 1) ^ uint64_t(value >> 63);
}

// Writes literal/copy pairs, splitting runs longer than the format allows.
class BodyWriter {
public:
    BodyWriter(const uint8_t* data, size_t size, size_t split, bool hasReference,
               const literal_coding::Dictionary* dictionary)
        : data_(data), size_(size), split_(split), hasReference_(hasReference), dictionary_(dictionary) {}

    void Literal(size_t from, size_t to) {
        while (to - from > kMaxRun) {
            PutLiteral(from, from + kMaxRun);
            Put(kCopyLength, 0);  // an empty copy separates the literal runs
            from += kMaxRun;
        }
        PutLiteral(from, to);
    }
    // A copy from the old file at `start`, or from the reference at `start` - split, after Literal.
    void OldCopy(size_t start, size_t length) {
        const bool fromReference = start >= split_;
        size_t& end = fromReference ? referenceEnd_ : oldEnd_;
        if (fromReference) start -= split_;
        for (bool first = true; length > 0; first = false) {
            const size_t part = std::min<size_t>(length, kMaxRun);
            if (!first) Put(kLiteralLength, 0);  // no literal between the parts
            Put(kCopyLength, part);
            uint64_t offset = Zigzag(int64_t(start) - int64_t(end));
            // With a reference, the offset's low bit tells which of the two files it reads.
            if (hasReference_) offset = (offset << 1) | (fromReference ? 1 : 0);
            Put(kCopySource, offset << 1);
            start += part;
            end = start;
            length -= part;
        }
    }
    // A copy of the output `distance` bytes back, after Literal.
    void OwnCopy(size_t distance, size_t length) {
        for (bool first = true; length > 0; first = false) {
            const size_t part = std::min<size_t>(length, kMaxRun);
            if (!first) Put(kLiteralLength, 0);
            Put(kCopyLength, part);
            Put(kCopySource, (uint64_t(distance - 1) << 1) | 1);
            length -= part;
        }
    }
    // The whole body: the instructions, then the literal bytes coded or, where coding does not pay (data
    // that is already packed), stored.
    std::vector<uint8_t> Take() {
        std::vector<uint8_t> body;
        PutVarint(body, out_.size());
        const std::vector<uint8_t> steps = instructionCoder_.Finish();
        // The reader refuses coded streams that claim to expand more than any real one does.
        if (steps.size() < out_.size() && out_.size() <= kMaxInstructionExpansion * steps.size()) {
            body.push_back(kInstructionsCoded);
            PutVarint(body, steps.size());
            body.insert(body.end(), steps.begin(), steps.end());
        } else {
            body.push_back(kInstructionsStored);
            body.insert(body.end(), out_.begin(), out_.end());
        }
        uint8_t packing = kLiteralsStored;
        std::vector<uint8_t> section = literals_;
        const auto consider = [&](uint8_t candidate, std::vector<uint8_t> coded) {
            if (coded.size() < section.size()) {
                packing = candidate;
                section = std::move(coded);
            }
        };
        consider(kLiteralsCoded, coder_.Finish());
        // The model decodes far slower than the plain coder and sets up tables for the whole file: it has
        // to save a good part, not a few bytes.
        if (literals_.size() >= kModelMustSave * 4 && size_ <= kApplyWindow) {
            std::vector<uint8_t> modeled = Modeled();
            if (modeled.size() + kModelMustSave + section.size() / 16 <= section.size())
                consider(kLiteralsModeled, std::move(modeled));
        }
        body.push_back(packing);
        body.insert(body.end(), section.begin(), section.end());
        return body;
    }

private:
    enum Field { kLiteralLength, kCopyLength, kCopySource };

    // One instruction field: its varint bytes as they are and through the instruction coder.
    void Put(Field field, uint64_t value) {
        const size_t start = out_.size();
        PutVarint(out_, value);
        for (size_t at = start; at < out_.size(); ++at)
            instructionCoder_.Coded(instructionModel_.Tree(field, int(at - start)), out_[at],
                                    literal_coding::InstructionModel::kAdaptShift);
    }

    // The literals through the stronger model, which also looks for repeats in the dictionary.
    std::vector<uint8_t> Modeled() const {
        literal_coding::ModelEncoder coder(literal_coding::StartModel(size_, dictionary_));
        for (const auto& [from, to] : runs_)
            for (size_t at = from; at < to; ++at) coder.Byte(data_, at);
        return coder.Finish();
    }

    void PutLiteral(size_t from, size_t to) {
        Put(kLiteralLength, to - from);
        if (to > from) runs_.emplace_back(from, to);
        literals_.insert(literals_.end(), data_ + from, data_ + to);
        for (size_t at = from; at < to; ++at) coder_.Byte(at > 0 ? data_[at - 1] : 0, data_[at]);
    }

    const uint8_t* data_;
    size_t size_;
    size_t split_;
    bool hasReference_;
    const literal_coding::Dictionary* dictionary_;
    std::vector<std::pair<size_t, size_t>> runs_;  // the literal runs, [from, to) in the new file
    size_t oldEnd_ = 0;
    size_t referenceEnd_ = 0;
    std::vector<uint8_t> out_;  // the instructions
    std::vector<uint8_t> literals_;
    literal_coding::Encoder coder_;
    literal_coding::InstructionModel instructionModel_;
    literal_coding::Encoder instructionCoder_;
};

}  // namespace

DeltaEncoder::DeltaEncoder(const uint8_t* old, size_t oldSize, Relieve relieve)
    : old_(old), oldSize_(oldSize), split_(oldSize), relieve_(std::move(relieve)) {
    Index();
}

DeltaEncoder::DeltaEncoder(const uint8_t* old, size_t oldSize, const uint8_t* reference, size_t referenceSize,
                           Relieve relieve)
    : split_(oldSize), hasReference_(true), relieve_(std::move(relieve)) {
    if (referenceSize == 0) {
        // Nothing to copy from there, but the copies are written as those of a record with a reference.
        old_ = old;
        oldSize_ = oldSize;
        Index();
        return;
    }
    joined_.reserve(oldSize + referenceSize);
    joined_.insert(joined_.end(), old, old + oldSize);
    joined_.insert(joined_.end(), reference, reference + referenceSize);
    old_ = joined_.data();
    oldSize_ = joined_.size();
    Index();
}

void DeltaEncoder::Index() {
    if (oldSize_ < kBlock) return;
    stride_ = 4;
    while (oldSize_ / stride_ > kMaxIndexEntries) stride_ *= 2;
    // As many slots in all as one per block would take at twice the blocks, in groups of kWays.
    bits_ = std::max(BitsFor(oldSize_ / stride_ + 1) - 2, 8);
    index_.assign(kWays << bits_, 0);
    size_t nextRelief = kRelieveStep;
    for (size_t at = 0; at + kBlock <= oldSize_; at += stride_) {
        if (relieve_ && at >= nextRelief) {
            relieve_();
            nextRelief = at + kRelieveStep;
        }
        uint32_t* ways = &index_[kWays * BlockHash(old_ + at, bits_)];
        for (size_t way = 0; way < kWays; ++way) {
            if (ways[way] == 0) {
                ways[way] = uint32_t(at + 1);
                break;
            }
        }
    }
}

std::vector<uint8_t> DeltaEncoder::Encode(const uint8_t* data, size_t size, const Options& options) const {
    size_t nextRelief = kRelieveStep;
    BodyWriter body(data, size, split_, hasReference_, options.dictionary);
    const int ownBits = BitsFor(std::clamp<size_t>(size, 2048, size_t(1) << 21));
    std::vector<uint32_t> own(size_t(1) << ownBits, 0);

    size_t position = 0;
    size_t literalStart = 0;
    int64_t resumeShift = 0;    // old position minus new position of the last old copy
    int64_t previousShift = 0;  // the one before, where a short copy from elsewhere interrupted it
    while (position < size) {
        if (relieve_ && position >= nextRelief) {
            relieve_();
            nextRelief = position + kRelieveStep;
        }
        // With a caller to relieve, a match is followed only up to the next relief (in whole runs, as copies
        // are split anyway), so that the caller is relieved even where a whole large file matches; the next
        // step resumes it at the same distance.
        size_t rest = size - position;
        if (relieve_) rest = std::min<size_t>(rest, size_t((nextRelief - position + kMaxRun - 1) / kMaxRun * kMaxRun));
        size_t bestLength = 0, bestStart = 0, bestBack = 0;
        bool bestOwn = false;

        const auto tryOld = [&](int64_t start) {
            if (start < 0 || size_t(start) >= oldSize_) return;
            const size_t length =
                MatchLength(old_ + start, data + position, std::min(rest, PartEnd(size_t(start)) - size_t(start)));
            if (length >= kMinResumeMatch && length > bestLength) {
                bestLength = length;
                bestStart = size_t(start);
            }
        };
        tryOld(int64_t(position) + resumeShift);
        tryOld(int64_t(position) + previousShift);
        // A few bytes inserted or deleted: the old data goes on at a nearby distance, which costs a one-byte
        // offset where a block found through the index could be any repeat of it far away.
        if (bestLength < kNearEnough) {
            for (int64_t step = 1; step <= kNear; ++step) {
                tryOld(int64_t(position) + resumeShift + step);
                tryOld(int64_t(position) + resumeShift - step);
            }
        }
        if (!index_.empty() && rest >= kBlock && bestLength < rest) {
            const uint32_t* ways = &index_[kWays * BlockHash(data + position, bits_)];
            for (size_t way = 0; way < kWays && ways[way] != 0; ++way) {
                const size_t start = ways[way] - 1;
                const size_t length =
                    MatchLength(old_ + start, data + position, std::min(rest, PartEnd(start) - start));
                if (length < kBlock) continue;
                // Grow backwards over literals not yet written.
                size_t back = 0;
                while (back < position - literalStart && back < start - PartStart(start) &&
                       old_[start - back - 1] == data[position - back - 1])
                    ++back;
                // A far copy costs a few bytes more to write than one near the last.
                if (length + back > bestLength + bestBack + 8) {
                    bestLength = length;
                    bestStart = start;
                    bestBack = back;
                }
            }
        }
        if (rest >= 8) {
            uint32_t& slot = own[OwnHash(data + position, ownBits)];
            if (slot != 0 && bestLength + bestBack < rest) {
                const size_t start = slot - 1;
                const size_t length = MatchLength(data + start, data + position, rest);
                if (length >= options.minOwnMatch && length > bestLength + bestBack) {
                    bestLength = length;
                    bestStart = start;
                    bestBack = 0;
                    bestOwn = true;
                }
            }
            slot = uint32_t(position + 1);
        }

        if (bestLength == 0) {
            ++position;
            continue;
        }
        const size_t copyAt = position - bestBack;
        body.Literal(literalStart, copyAt);
        if (bestOwn) {
            body.OwnCopy(position - bestStart, bestLength);
        } else {
            body.OldCopy(bestStart - bestBack, bestLength + bestBack);
            const int64_t shift = int64_t(bestStart) - int64_t(position);
            if (shift != resumeShift) {
                previousShift = resumeShift;
                resumeShift = shift;
            }
        }
        position += bestLength;
        literalStart = position;
    }
    if (literalStart < size || size == 0) body.Literal(literalStart, size);
    return body.Take();
}
