// Reading and applying our patch files. Everything read from a patch is checked against the bytes that are
// really there and against the sizes the header declares, before it is used.
#include "patchkit/PatchFormat.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "patchkit/LiteralCoder.h"

namespace {

constexpr uint8_t kMagic[8] = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
constexpr size_t kMaxPathLength = 1024;

// A cursor over bytes that never moves past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return position_ == size_; }
    size_t Remaining() const { return size_ - position_; }

    bool Varint(uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (AtEnd())
                return false;
            const uint8_t byte = data_[position_++];
            // The tenth byte may only carry the top bit of a 64-bit value.
            if (shift == 63 && byte > 1)
                return false;
            value |= uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }

    const uint8_t* Take(uint64_t count)
    {
        if (count > Remaining())
            return nullptr;
        const uint8_t* start = data_ + position_;
        position_ += size_t(count);
        return start;
    }

    bool Byte(uint8_t& value)
    {
        const uint8_t* p = Take(1);
        if (p)
            value = *p;
        return p != nullptr;
    }

    bool Digest(Sha256Digest& digest)
    {
        const uint8_t* p = Take(digest.size());
        if (p)
            std::memcpy(digest.data(), p, digest.size());
        return p != nullptr;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

bool Fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool IsSafePart(const std::string& part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    // Windows drops a trailing dot or space, so "..." or ".. " could come to mean "..".
    return part.back() != '.' && part.back() != ' ';
}

bool ReadRecord(ByteReader& reader, PatchRecord& record, std::string& error)
{
    uint64_t pathLength = 0;
    if (!reader.Varint(pathLength) || pathLength > kMaxPathLength)
        return Fail(error, "patch file is corrupt (path length)");
    const uint8_t* path = reader.Take(pathLength);
    if (!path)
        return Fail(error, "patch file is truncated");
    record.path.assign(reinterpret_cast<const char*>(path), size_t(pathLength));
    if (!IsSafePatchPath(record.path))
        return Fail(error, record.path + ": path leaves the target folder or is not allowed");

    uint8_t kind = 0;
    if (!reader.Byte(kind) || kind < 1 || kind > 3)
        return Fail(error, record.path + ": patch file is corrupt (operation)");
    record.change = PatchChange(kind);
    if (record.change != PatchChange::Add) {
        if (!reader.Digest(record.oldHash) || !reader.Varint(record.oldSize) || record.oldSize > kMaxFileSize)
            return Fail(error, record.path + ": patch file is corrupt (old file)");
    }
    if (record.change == PatchChange::Delete)
        return true;
    uint64_t bodySize = 0;
    uint64_t reference = 0;
    if (!reader.Digest(record.newHash) || !reader.Varint(record.newSize) || record.newSize > kMaxFileSize ||
        !reader.Varint(reference) || reference > kMaxFileSize || !reader.Varint(bodySize))
        return Fail(error, record.path + ": patch file is corrupt (new file)");
    record.body = reader.Take(bodySize);
    if (!record.body)
        return Fail(error, record.path + ": patch file is truncated");
    record.bodySize = size_t(bodySize);
    record.reference = size_t(reference);
    // Each instruction of at least one byte adds at most two runs to the output, and a coded stream stands
    // for at most kMaxInstructionExpansion bytes of instructions per byte.
    if (record.newSize > 2 * kMaxRun * kMaxInstructionExpansion * bodySize)
        return Fail(error, record.path + ": patch file is corrupt (new size)");
    return true;
}

bool HasDuplicates(const std::vector<PatchRecord>& records)
{
    std::vector<std::string> paths;
    paths.reserve(records.size());
    for (const PatchRecord& record : records)
        paths.push_back(LowerAscii(record.path));
    std::sort(paths.begin(), paths.end());
    return std::adjacent_find(paths.begin(), paths.end()) != paths.end();
}

// The output position advances through these runs; progress is told about every 1/32 of the file.
class Progress {
public:
    Progress(const DecodeProgress& callback, uint64_t total)
        : callback_(callback), total_(total), step_(std::max<uint64_t>(total / 32, 1))
    {
        if (callback_)
            callback_(0);
    }
    void Reached(uint64_t produced)
    {
        if (!callback_ || produced < next_)
            return;
        callback_(produced);
        next_ = (produced / step_ + 1) * step_;
        if (produced == total_)
            next_ = UINT64_MAX;
    }

private:
    const DecodeProgress& callback_;
    uint64_t total_;
    uint64_t step_;
    uint64_t next_ = 1;
};

int64_t Unzigzag(uint64_t value) { return int64_t(value >> 1) ^ -int64_t(value & 1); }

// Where the literal runs of a body take their bytes from: the body's literal section, stored as it is or
// coded, each byte under the one before it in the new file.
class LiteralSource {
public:
    LiteralSource(uint8_t packing, const uint8_t* data, size_t size)
        : raw_(data, size), coded_(packing == kLiteralsCoded), decoder_(data, coded_ ? size : 0)
    {
    }

    // The next `count` bytes into out[at...]; false when the section holds fewer.
    bool Read(uint8_t* out, uint64_t at, uint64_t count)
    {
        if (count == 0)
            return true;
        if (!coded_) {
            const uint8_t* bytes = raw_.Take(count);
            if (bytes)
                std::memcpy(out + at, bytes, size_t(count));
            return bytes != nullptr;
        }
        uint8_t previous = at > 0 ? out[at - 1] : 0;
        for (uint64_t i = at; i < at + count; ++i)
            previous = out[i] = decoder_.Byte(previous);
        return !decoder_.Overrun();
    }
    bool UsedExactly() const { return coded_ ? decoder_.UsedExactly() : raw_.AtEnd(); }

private:
    ByteReader raw_;
    bool coded_;
    literal_coding::Decoder decoder_;
};

// The instruction stream of a body, stored as it is or coded; the fields are read as varints either way,
// and never past the instruction length the body declares.
class InstructionSource {
public:
    enum Field { kLiteralLength, kCopyLength, kCopySource };

    // Takes the instructions from the front of `body`; false when the body does not hold them.
    bool Open(ByteReader& body)
    {
        uint64_t coded = 0;
        const uint8_t* bytes = nullptr;
        if (!body.Varint(length_) || !body.Byte(packing_) || packing_ > kInstructionsCoded)
            return false;
        if (packing_ == kInstructionsStored) {
            bytes = body.Take(length_);
            raw_ = ByteReader(bytes, bytes ? size_t(length_) : 0);
            return bytes != nullptr;
        }
        if (!body.Varint(coded) || length_ > kMaxInstructionExpansion * coded || !(bytes = body.Take(coded)))
            return false;
        decoder_.emplace(bytes, size_t(coded));
        return true;
    }
    bool AtEnd() const { return read_ == length_; }
    bool Varint(Field field, uint64_t& value)
    {
        value = 0;
        for (int place = 0; place < 10; ++place) {
            if (read_ == length_)
                return false;
            ++read_;
            uint8_t byte = 0;
            if (packing_ == kInstructionsStored && !raw_.Byte(byte))
                return false;
            if (packing_ == kInstructionsCoded)
                byte = decoder_->Coded(model_.Tree(field, place), literal_coding::InstructionModel::kAdaptShift);
            // The tenth byte may only carry the top bit of a 64-bit value.
            if (place == 9 && byte > 1)
                return false;
            value |= uint64_t(byte & 0x7F) << (7 * place);
            if ((byte & 0x80) == 0)
                return !decoder_ || !decoder_->Overrun();
        }
        return false;
    }
    // True when the stream was read to its last byte and not beyond.
    bool UsedExactly() const { return AtEnd() && (decoder_ ? decoder_->UsedExactly() : raw_.AtEnd()); }

private:
    uint64_t length_ = 0;
    uint64_t read_ = 0;
    uint8_t packing_ = kInstructionsStored;
    ByteReader raw_{nullptr, 0};
    std::optional<literal_coding::Decoder> decoder_;
    literal_coding::InstructionModel model_;
};

}  // namespace

bool IsSafePatchPath(const std::string& path)
{
    if (path.empty() || path.size() > kMaxPathLength)
        return false;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return false;
    }
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        if (!IsSafePart(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool ReadPatch(const uint8_t* data, size_t size, std::vector<PatchRecord>& records, std::string& error)
{
    records.clear();
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic - 1) != 0)
        return Fail(error, "not a patch file");
    if (data[sizeof kMagic - 1] != kMagic[sizeof kMagic - 1])
        return Fail(error, "patch file has an unknown format version");
    if (size < kPatchHeaderSize)
        return Fail(error, "patch file is truncated");
    const Sha256Digest sum = Sha256Of(data + kPatchHeaderSize, size - kPatchHeaderSize);
    if (std::memcmp(sum.data(), data + sizeof kMagic, sum.size()) != 0)
        return Fail(error, "patch file is corrupt (checksum)");

    ByteReader reader(data + kPatchHeaderSize, size - kPatchHeaderSize);
    uint64_t count = 0;
    // The smallest record (a one-letter delete) takes 36 bytes.
    if (!reader.Varint(count) || count > reader.Remaining() / 36)
        return Fail(error, "patch file is corrupt (record count)");
    records.resize(size_t(count));
    for (size_t i = 0; i < records.size(); ++i) {
        PatchRecord& record = records[i];
        if (!ReadRecord(reader, record, error)) {
            records.clear();
            return false;
        }
        if (record.reference == 0)
            continue;
        // A reference is an earlier record that leaves a new file behind.
        if (record.reference > i || records[i - record.reference].change == PatchChange::Delete) {
            error = record.path + ": patch file is corrupt (reference)";
            records.clear();
            return false;
        }
        record.referenceHash = records[i - record.reference].newHash;
        record.referenceSize = records[i - record.reference].newSize;
    }
    if (!reader.AtEnd() || HasDuplicates(records)) {
        records.clear();
        return Fail(error, "patch file is corrupt (records)");
    }
    return true;
}

bool DecodeRecord(const PatchRecord& record, const uint8_t* old, size_t oldSize, uint8_t* out, std::string& error,
                  const DecodeProgress& progress)
{
    return DecodeRecord(record, DecodeSources{old, oldSize, nullptr, 0}, out, error, progress);
}

bool DecodeRecord(const PatchRecord& record, const DecodeSources& sources, uint8_t* out, std::string& error,
                  const DecodeProgress& progress)
{
    const uint8_t* old = sources.old;
    const size_t oldSize = sources.oldSize;
    const bool hasReference = record.reference != 0;
    if (record.change == PatchChange::Delete)
        return Fail(error, record.path + ": nothing to build for a deleted file");
    if (oldSize != (record.change == PatchChange::Patch ? record.oldSize : 0))
        return Fail(error, record.path + ": old file differs");
    if (sources.referenceSize != (hasReference ? record.referenceSize : 0))
        return Fail(error, record.path + ": reference file differs");
    const uint64_t total = record.newSize;
    const std::string corrupt = record.path + ": patch file is corrupt";
    ByteReader body(record.body, record.bodySize);
    InstructionSource reader;
    uint8_t packing = 0;
    if (!reader.Open(body) || !body.Byte(packing) || packing > kLiteralsCoded)
        return Fail(error, corrupt + " (body)");
    const size_t literalSize = body.Remaining();
    LiteralSource literals(packing, body.Take(literalSize), literalSize);
    Progress report(progress, total);
    uint64_t produced = 0;
    uint64_t oldEnd = 0;
    uint64_t referenceEnd = 0;
    while (!reader.AtEnd()) {
        uint64_t literal = 0;
        if (!reader.Varint(InstructionSource::kLiteralLength, literal) || literal > kMaxRun ||
            literal > total - produced || !literals.Read(out, produced, literal))
            return Fail(error, corrupt + " (literal)");
        produced += literal;
        if (produced == total)
            break;
        uint64_t length = 0, source = 0;
        if (!reader.Varint(InstructionSource::kCopyLength, length) || length > kMaxRun || length > total - produced)
            return Fail(error, corrupt + " (copy)");
        // A copy of nothing only separates two long literals.
        if (length == 0)
            continue;
        if (!reader.Varint(InstructionSource::kCopySource, source))
            return Fail(error, corrupt + " (copy)");
        if (source & 1) {
            const uint64_t distance = (source >> 1) + 1;
            if (distance > produced)
                return Fail(error, corrupt + " (copy before the start)");
            uint8_t* to = out + produced;
            const uint8_t* from = to - distance;
            if (distance >= length) {
                std::memcpy(to, from, size_t(length));
            } else {
                // Overlapping runs repeat the last `distance` bytes.
                for (uint64_t i = 0; i < length; ++i)
                    to[i] = from[i];
            }
        } else {
            uint64_t offset = source >> 1;
            const bool fromReference = hasReference && (offset & 1);
            if (hasReference)
                offset >>= 1;
            const uint8_t* from = fromReference ? sources.reference : old;
            const uint64_t fromSize = fromReference ? sources.referenceSize : oldSize;
            uint64_t& end = fromReference ? referenceEnd : oldEnd;
            const int64_t start = int64_t(end) + Unzigzag(offset);
            if (start < 0 || uint64_t(start) > fromSize || length > fromSize - uint64_t(start))
                return Fail(error, corrupt + " (copy outside the old file)");
            std::memcpy(out + produced, from + start, size_t(length));
            end = uint64_t(start) + length;
        }
        produced += length;
        report.Reached(produced);
    }
    if (!reader.UsedExactly() || produced != total || !literals.UsedExactly())
        return Fail(error, corrupt + " (length)");
    report.Reached(produced);
    return true;
}

bool DecodeRecordToVector(const PatchRecord& record, const std::vector<uint8_t>& old, std::vector<uint8_t>& out,
                          std::string& error, uint64_t limit, const std::vector<uint8_t>* reference)
{
    if (record.newSize > limit)
        return Fail(error, record.path + ": new file is too large");
    DecodeSources sources{old.data(), old.size(), nullptr, 0};
    if (reference) {
        if (Sha256Of(reference->data(), reference->size()) != record.referenceHash)
            return Fail(error, record.path + ": reference file differs");
        sources.reference = reference->data();
        sources.referenceSize = reference->size();
    }
    out.assign(size_t(record.newSize), 0);
    if (!DecodeRecord(record, sources, out.data(), error))
        return false;
    if (Sha256Of(out.data(), out.size()) != record.newHash)
        return Fail(error, record.path + ": new file differs after patching");
    return true;
}

namespace {

bool IsOld(const PatchRecord& record, const FoundFile& found)
{
    return found.size == record.oldSize && found.hash == record.oldHash;
}

bool IsNew(const PatchRecord& record, const FoundFile& found)
{
    return found.size == record.newSize && found.hash == record.newHash;
}

}  // namespace

PatchStep PlanRecord(const PatchRecord& record, const FoundFile& found, std::string& reason)
{
    switch (record.change) {
    case PatchChange::Add:
        if (!found.exists)
            return PatchStep::Write;
        if (IsNew(record, found))
            return PatchStep::AlreadyDone;
        reason = record.path + ": file to add already exists and differs";
        return PatchStep::Refuse;
    case PatchChange::Delete:
        if (!found.exists)
            return PatchStep::AlreadyDone;
        if (IsOld(record, found))
            return PatchStep::Remove;
        reason = record.path + ": old file differs";
        return PatchStep::Refuse;
    case PatchChange::Patch:
        if (!found.exists) {
            reason = record.path + ": old file is missing";
            return PatchStep::Refuse;
        }
        if (IsNew(record, found))
            return PatchStep::AlreadyDone;
        if (IsOld(record, found))
            return PatchStep::Write;
        reason = record.path + ": old file differs";
        return PatchStep::Refuse;
    }
    reason = record.path + ": patch file is corrupt";
    return PatchStep::Refuse;
}

bool ApplyPatchToTree(const uint8_t* data, size_t size, std::vector<TreeFile>& tree, std::string& error,
                      uint64_t limit)
{
    std::vector<PatchRecord> records;
    if (!ReadPatch(data, size, records, error))
        return false;
    std::map<std::string, size_t> byPath;
    for (size_t i = 0; i < tree.size(); ++i)
        byPath[LowerAscii(tree[i].path)] = i;

    // Every file is checked and every new file built before the tree changes at all.
    std::vector<PatchStep> steps;
    std::vector<std::vector<uint8_t>> built(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const auto at = byPath.find(LowerAscii(records[i].path));
        FoundFile found;
        if (at != byPath.end()) {
            const std::vector<uint8_t>& bytes = tree[at->second].bytes;
            found = FoundFile{true, bytes.size(), Sha256Of(bytes.data(), bytes.size())};
        }
        steps.push_back(PlanRecord(records[i], found, error));
        if (steps.back() == PatchStep::Refuse)
            return false;
    }
    // New files are built in record order, so a reference is there already: built now, or found new.
    const auto newBytes = [&](size_t i) -> const std::vector<uint8_t>* {
        if (steps[i] == PatchStep::Write)
            return &built[i];
        return &tree[byPath.find(LowerAscii(records[i].path))->second].bytes;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        if (steps[i] != PatchStep::Write)
            continue;
        const auto found = byPath.find(LowerAscii(records[i].path));
        static const std::vector<uint8_t> none;
        const std::vector<uint8_t>& old = found != byPath.end() ? tree[found->second].bytes : none;
        const std::vector<uint8_t>* reference = records[i].reference ? newBytes(i - records[i].reference) : nullptr;
        if (!DecodeRecordToVector(records[i], old, built[i], error, limit, reference))
            return false;
    }

    std::vector<bool> removed(tree.size(), false);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto found = byPath.find(LowerAscii(records[i].path));
        if (steps[i] == PatchStep::Remove) {
            removed[found->second] = true;
        } else if (steps[i] == PatchStep::Write) {
            if (found != byPath.end())
                tree[found->second].bytes = std::move(built[i]);
            else
                tree.push_back(TreeFile{records[i].path, std::move(built[i])});
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < tree.size(); ++i) {
        if (i < removed.size() && removed[i])
            continue;
        if (kept != i)
            tree[kept] = std::move(tree[i]);
        ++kept;
    }
    tree.resize(kept);
    return true;
}

void SealPatch(std::vector<uint8_t>& patch)
{
    if (patch.size() < kPatchHeaderSize)
        return;
    const Sha256Digest sum = Sha256Of(patch.data() + kPatchHeaderSize, patch.size() - kPatchHeaderSize);
    std::memcpy(patch.data() + 8, sum.data(), sum.size());
}
