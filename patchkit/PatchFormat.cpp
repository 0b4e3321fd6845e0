// Reading and applying our patch files. Everything read from a patch is checked against the bytes that are
// really there and against the sizes the header declares, before it is used.
#include "patchkit/PatchFormat.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "base/PatchLibraryInterface.h"
#include "patchkit/LiteralCoder.h"
#include "patchkit/LiteralModel.h"

namespace {

constexpr uint8_t kMagic[8] = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
constexpr size_t kMaxPathLength = 1024;

// Reads the bytes [start, end) of an input from front to back through a buffer of at most kPatchBuffer
// bytes, and never past `end`. A read that fails ends the bytes early, as a truncated file would.
class StreamReader : public literal_coding::ByteFeed {
public:
    StreamReader(ByteInput& input, uint64_t start, uint64_t end)
        : input_(input), next_(start), end_(end), capacity_(size_t(std::min<uint64_t>(kPatchBuffer, end - start))) {}

    uint64_t Position() const { return next_ - (filled_ - at_); }
    uint64_t Remaining() const { return end_ - Position(); }
    bool AtEnd() const { return Remaining() == 0; }

    bool Byte(uint8_t& value) {
        if (at_ == filled_ && !Fill()) return false;
        value = buffer_[at_++];
        return true;
    }

    bool Read(uint8_t* to, uint64_t count) {
        if (count > Remaining()) return false;
        while (count > 0) {
            if (at_ == filled_ && !Fill()) return false;
            const size_t part = size_t(std::min<uint64_t>(count, filled_ - at_));
            std::memcpy(to, buffer_.data() + at_, part);
            at_ += part;
            to += part;
            count -= part;
        }
        return true;
    }

    bool Skip(uint64_t count) {
        if (count > Remaining()) return false;
        const size_t buffered = filled_ - at_;
        if (count <= buffered) {
            at_ += size_t(count);
        } else {
            next_ += count - buffered;
            at_ = filled_ = 0;
        }
        return true;
    }

    bool Varint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t byte = 0;
            if (!Byte(byte)) return false;
            // The tenth byte may only carry the top bit of a 64-bit value.
            if (shift == 63 && byte > 1) return false;
            value |= uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }

    bool Digest(Sha256Digest& digest) { return Read(digest.data(), digest.size()); }

    // The literal decoder takes the buffered bytes a piece at a time.
    bool More(const uint8_t*& data, size_t& size) override {
        if (at_ == filled_ && !Fill()) return false;
        data = buffer_.data() + at_;
        size = filled_ - at_;
        at_ = filled_;
        return true;
    }
    bool Exhausted() const override { return AtEnd(); }

private:
    bool Fill() {
        if (next_ >= end_ || failed_) return false;
        buffer_.resize(capacity_);
        const size_t part = size_t(std::min<uint64_t>(capacity_, end_ - next_));
        if (!input_.ReadAt(next_, buffer_.data(), part)) {
            failed_ = true;
            return false;
        }
        next_ += part;
        at_ = 0;
        filled_ = part;
        return true;
    }

    ByteInput& input_;
    uint64_t next_;  // where the bytes after the buffer start
    uint64_t end_;
    size_t capacity_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    size_t filled_ = 0;
    bool failed_ = false;
};

bool Fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

bool IsSafePart(const std::string& part) {
    if (part.empty() || part == "." || part == "..") return false;
    // Windows drops a trailing dot or space, so "..." or ".. " could come to mean "..".
    return part.back() != '.' && part.back() != ' ';
}

bool ReadRecord(StreamReader& reader, PatchRecord& record, std::string& error) {
    uint64_t pathLength = 0;
    if (!reader.Varint(pathLength) || pathLength > kMaxPathLength)
        return Fail(error, "patch file is corrupt (path length)");
    record.path.assign(size_t(pathLength), '\0');
    if (!reader.Read(reinterpret_cast<uint8_t*>(record.path.data()), pathLength))
        return Fail(error, "patch file is truncated");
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
    if (record.change == PatchChange::Delete) return true;
    uint64_t bodySize = 0;
    uint64_t reference = 0;
    if (!reader.Digest(record.newHash) || !reader.Varint(record.newSize) || record.newSize > kMaxFileSize ||
        !reader.Varint(reference) || reference > kMaxFileSize || !reader.Varint(bodySize))
        return Fail(error, record.path + ": patch file is corrupt (new file)");
    record.bodyOffset = reader.Position();
    if (!reader.Skip(bodySize)) return Fail(error, record.path + ": patch file is truncated");
    record.bodySize = size_t(bodySize);
    record.reference = size_t(reference);
    // Each instruction of at least one byte adds at most two runs to the output, and a coded stream stands
    // for at most kMaxInstructionExpansion bytes of instructions per byte.
    if (record.newSize > 2 * kMaxRun * kMaxInstructionExpansion * bodySize)
        return Fail(error, record.path + ": patch file is corrupt (new size)");
    return true;
}

// The dictionary after the header: its size, and where it is not empty, the length of its coded bytes and
// those bytes, coded by the literal model alone.
bool ReadDictionary(StreamReader& reader, ByteInput& patch,
                    std::shared_ptr<const literal_coding::Dictionary>& dictionary) {
    uint64_t size = 0, coded = 0;
    if (!reader.Varint(size) || size > kMaxDictionary) return false;
    if (size == 0) return true;
    if (!reader.Varint(coded) || coded > reader.Remaining()) return false;
    StreamReader stream(patch, reader.Position(), reader.Position() + coded);
    literal_coding::ModelDecoder decoder(literal_coding::LiteralModel(size), stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = decoder.Byte(bytes.data(), at);
    if (decoder.Overrun() || !decoder.UsedExactly() || !reader.Skip(coded)) return false;
    dictionary = std::make_shared<const literal_coding::Dictionary>(literal_coding::Dictionary{std::move(bytes)});
    return true;
}

bool HasDuplicates(const std::vector<PatchRecord>& records) {
    std::vector<std::string> paths;
    paths.reserve(records.size());
    for (const PatchRecord& record : records) paths.push_back(AsciiLowered(record.path));
    std::sort(paths.begin(), paths.end());
    return std::adjacent_find(paths.begin(), paths.end()) != paths.end();
}

// The output position advances through these runs; progress is told about every 1/32 of the file.
class Progress {
public:
    Progress(const DecodeProgress& callback, uint64_t total)
        : callback_(callback), total_(total), step_(std::max<uint64_t>(total / 32, 1)) {
        if (callback_) callback_(0);
    }
    void Reached(uint64_t produced) {
        if (!callback_ || produced < next_) return;
        callback_(produced);
        next_ = (produced / step_ + 1) * step_;
        if (produced == total_) next_ = UINT64_MAX;
    }

private:
    const DecodeProgress& callback_;
    uint64_t total_;
    uint64_t step_;
    uint64_t next_ = 1;
};

int64_t Unzigzag(uint64_t value) {
    return int64_t(value >> 1) ^ -int64_t(value & 1);
}

// The end of a new file as it is built: the last bytes stay in a buffer for copies from the output, and are
// handed to the ByteOutput (and the hash) as the buffer fills. Copies from further back read the output.
class OutputWindow {
public:
    OutputWindow(ByteOutput& out, uint64_t total)
        : out_(out), buffer_(size_t(std::min<uint64_t>(total, kApplyWindow))) {}

    uint64_t Produced() const { return start_ + held_; }
    // The last byte written (after a slide the buffer still holds a quarter of itself).
    uint8_t Last() const { return held_ > 0 ? buffer_[held_ - 1] : 0; }
    // The whole file so far, while it fits the buffer (it never slides then).
    const uint8_t* Whole() const { return start_ == 0 ? buffer_.data() : nullptr; }
    bool WriteFailed() const { return writeFailed_; }
    bool ReadFailed() const { return readFailed_; }

    // Where the next bytes go: room for `count` of them or fewer (count shrinks to fit). Null when the
    // buffer could not be written out.
    uint8_t* Room(uint64_t& count) {
        if (held_ == buffer_.size() && !Slide()) return nullptr;
        count = std::min<uint64_t>(count, buffer_.size() - held_);
        return buffer_.data() + held_;
    }
    void Advance(uint64_t count) { held_ += size_t(count); }

    // `length` bytes from `distance` bytes back (1 <= distance <= Produced()); an overlapping copy repeats
    // the last `distance` bytes, as copying byte by byte would.
    bool CopyBack(uint64_t distance, uint64_t length) {
        while (length > 0) {
            uint64_t piece = length;
            uint8_t* to = Room(piece);
            if (!to) return false;
            const uint64_t from = Produced() - distance;
            if (from >= start_) {
                const uint8_t* source = buffer_.data() + size_t(from - start_);
                if (distance >= piece) {
                    std::memcpy(to, source, size_t(piece));
                } else {
                    for (uint64_t i = 0; i < piece; ++i) to[i] = source[i];
                }
            } else {
                // Gone from the buffer: written out already, so read it back.
                piece = std::min(piece, start_ - from);
                if (!out_.ReadBack(from, to, size_t(piece))) {
                    readFailed_ = true;
                    return false;
                }
            }
            Advance(piece);
            length -= piece;
        }
        return true;
    }

    // Writes out what is still held; the hash is then that of the whole file.
    bool Flush() {
        if (written_ == held_) return true;
        hash_.Update(buffer_.data() + written_, held_ - written_);
        if (!out_.Write(buffer_.data() + written_, held_ - written_)) {
            writeFailed_ = true;
            return false;
        }
        written_ = held_;
        return true;
    }
    Sha256Digest Hash() { return hash_.Finish(); }

private:
    // Writes the buffer out and keeps its last quarter, so copies from a little way back stay in memory.
    bool Slide() {
        if (buffer_.empty() || !Flush()) return false;
        const size_t keep = buffer_.size() / 4;
        std::memmove(buffer_.data(), buffer_.data() + held_ - keep, keep);
        start_ += held_ - keep;
        held_ = written_ = keep;
        return true;
    }

    ByteOutput& out_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;  // where buffer_[0] is in the new file
    size_t held_ = 0;
    size_t written_ = 0;  // how much of the buffer was handed to out_
    bool writeFailed_ = false;
    bool readFailed_ = false;
    Sha256 hash_;
};

// An old file or a reference read through a buffer of kSourceWindow bytes: copies mostly run forwards, so
// each part of the file is read once.
class SourceWindow {
public:
    explicit SourceWindow(ByteInput* input) : input_(input) {}

    uint64_t Size() const { return input_ ? input_->Size() : 0; }
    // `count` bytes from `offset`, both inside the file and count at most kSourceWindow.
    bool Read(uint64_t offset, uint8_t* to, size_t count) {
        if (offset < start_ || offset + count > start_ + filled_) {
            buffer_.resize(size_t(std::min<uint64_t>(kSourceWindow, Size())));
            const size_t part = size_t(std::min<uint64_t>(buffer_.size(), Size() - offset));
            filled_ = 0;
            if (!input_->ReadAt(offset, buffer_.data(), part)) return false;
            start_ = offset;
            filled_ = part;
        }
        std::memcpy(to, buffer_.data() + size_t(offset - start_), count);
        return true;
    }

private:
    ByteInput* input_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

// Where the literal runs of a body take their bytes from: the body's literal section, stored as it is,
// coded, or through the stronger model (which may first learn from the start of the reference).
class LiteralSource {
public:
    LiteralSource(uint8_t packing, StreamReader& section, uint64_t newSize,
                  const literal_coding::Dictionary* dictionary)
        : section_(section), packing_(packing) {
        if (packing == kLiteralsCoded)
            decoder_.emplace(section_);
        else if (packing == kLiteralsModeled)
            model_.emplace(literal_coding::StartModel(newSize, dictionary), section_);
    }

    // The next `count` bytes to the output; false when the section holds fewer or the output fails.
    bool Read(OutputWindow& out, uint64_t count) {
        while (count > 0) {
            uint64_t piece = count;
            uint8_t* to = out.Room(piece);
            if (!to) return false;
            if (packing_ == kLiteralsStored) {
                if (!section_.Read(to, piece)) return false;
            } else if (decoder_) {
                uint8_t previous = out.Last();
                for (uint64_t i = 0; i < piece; ++i) previous = to[i] = decoder_->Byte(previous);
                if (decoder_->Overrun()) return false;
            } else {
                const uint8_t* file = out.Whole();
                const size_t at = size_t(out.Produced());
                for (size_t i = 0; i < piece; ++i) to[i] = model_->Byte(file, at + i);
                if (model_->Overrun()) return false;
            }
            out.Advance(piece);
            count -= piece;
        }
        return true;
    }
    bool UsedExactly() const {
        return decoder_ ? decoder_->UsedExactly() : model_ ? model_->UsedExactly() : section_.AtEnd();
    }

private:
    StreamReader& section_;
    uint8_t packing_;
    std::optional<literal_coding::Decoder> decoder_;
    std::optional<literal_coding::ModelDecoder> model_;
};

// The instruction stream of a body, stored as it is or coded; the fields are read as varints either way,
// and never past the instruction length the body declares.
class InstructionSource {
public:
    enum Field { kLiteralLength, kCopyLength, kCopySource };

    // Takes the instructions from the front of `body`, which reads `input`; false when the body does not
    // hold them.
    bool Open(StreamReader& body, ByteInput& input) {
        uint64_t coded = 0;
        if (!body.Varint(length_) || !body.Byte(packing_) || packing_ > kInstructionsCoded) return false;
        if (packing_ == kInstructionsStored)
            coded = length_;
        else if (!body.Varint(coded) || length_ > kMaxInstructionExpansion * coded)
            return false;
        if (coded > body.Remaining()) return false;
        stream_.emplace(input, body.Position(), body.Position() + coded);
        body.Skip(coded);
        if (packing_ == kInstructionsCoded) decoder_.emplace(*stream_);
        return true;
    }
    bool AtEnd() const { return read_ == length_; }
    bool Varint(Field field, uint64_t& value) {
        value = 0;
        for (int place = 0; place < 10; ++place) {
            if (read_ == length_) return false;
            ++read_;
            uint8_t byte = 0;
            if (packing_ == kInstructionsStored && !stream_->Byte(byte)) return false;
            if (packing_ == kInstructionsCoded)
                byte = decoder_->Coded(model_.Tree(field, place), literal_coding::InstructionModel::kAdaptShift);
            // The tenth byte may only carry the top bit of a 64-bit value.
            if (place == 9 && byte > 1) return false;
            value |= uint64_t(byte & 0x7F) << (7 * place);
            if ((byte & 0x80) == 0) return !decoder_ || !decoder_->Overrun();
        }
        return false;
    }
    // True when the stream was read to its last byte and not beyond.
    bool UsedExactly() const { return AtEnd() && (decoder_ ? decoder_->UsedExactly() : stream_->AtEnd()); }

private:
    uint64_t length_ = 0;
    uint64_t read_ = 0;
    uint8_t packing_ = kInstructionsStored;
    std::optional<StreamReader> stream_;
    std::optional<literal_coding::Decoder> decoder_;
    literal_coding::InstructionModel model_;
};

// What the copies of a record from its reference read: its reference file (if any), then the patch's
// dictionary (if any), as one.
class ReferenceInput final : public ByteInput {
public:
    ReferenceInput(ByteInput* file, const std::vector<uint8_t>* dictionary) : file_(file), dictionary_(dictionary) {}
    uint64_t Size() const override { return FileSize() + DictionarySize(); }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t count) override {
        const uint64_t fileSize = FileSize();
        if (offset < fileSize) {
            const size_t part = size_t(std::min<uint64_t>(count, fileSize - offset));
            if (!file_->ReadAt(offset, to, part)) return false;
            to += part;
            offset += part;
            count -= part;
        }
        if (count == 0) return true;
        offset -= fileSize;
        if (offset > DictionarySize() || count > DictionarySize() - offset) return false;
        std::memcpy(to, dictionary_->data() + size_t(offset), count);
        return true;
    }

private:
    uint64_t FileSize() const { return file_ ? file_->Size() : 0; }
    uint64_t DictionarySize() const { return dictionary_ ? dictionary_->size() : 0; }

    ByteInput* file_;
    const std::vector<uint8_t>* dictionary_;
};

// A new file built straight into memory the caller holds.
class MemoryOutput : public ByteOutput {
public:
    explicit MemoryOutput(uint8_t* out) : out_(out) {}
    bool Write(const uint8_t* data, size_t count) override {
        std::memcpy(out_ + written_, data, count);
        written_ += count;
        return true;
    }
    bool ReadBack(uint64_t offset, uint8_t* to, size_t count) override {
        std::memcpy(to, out_ + offset, count);
        return true;
    }

private:
    uint8_t* out_;
    size_t written_ = 0;
};

}  // namespace

bool IsSafePatchPath(const std::string& path) {
    if (path.empty() || path.size() > kMaxPathLength) return false;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            return false;
    }
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        if (!IsSafePart(path.substr(start, end == std::string::npos ? std::string::npos : end - start))) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool MemoryInput::ReadAt(uint64_t offset, uint8_t* to, size_t count) {
    if (offset > size_ || count > size_ - offset) return false;
    if (count > 0) std::memcpy(to, data_ + offset, count);
    return true;
}

bool Sha256OfInput(ByteInput& input, Sha256Digest& digest) {
    Sha256 sum;
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(input.Size(), kSourceWindow)));
    for (uint64_t at = 0; at < input.Size();) {
        const size_t part = size_t(std::min<uint64_t>(piece.size(), input.Size() - at));
        if (!input.ReadAt(at, piece.data(), part)) return false;
        sum.Update(piece.data(), part);
        at += part;
    }
    digest = sum.Finish();
    return true;
}

bool ReadPatch(ByteInput& patch, std::vector<PatchRecord>& records, std::string& error) {
    records.clear();
    const uint64_t size = patch.Size();
    uint8_t header[kPatchHeaderSize];
    if (size < sizeof kMagic || !patch.ReadAt(0, header, sizeof kMagic) ||
        std::memcmp(header, kMagic, sizeof kMagic - 1) != 0)
        return Fail(error, "not a patch file");
    if (header[sizeof kMagic - 1] != kPatchFormatVersion)
        return Fail(error, "patch file has format version " + std::to_string(header[sizeof kMagic - 1]) +
                               "; this program reads version " + std::to_string(kPatchFormatVersion));
    if (size < kPatchHeaderSize ||
        !patch.ReadAt(sizeof kMagic, header + sizeof kMagic, kPatchHeaderSize - sizeof kMagic))
        return Fail(error, "patch file is truncated");
    // The checksum is taken in pieces, so a patch of any size is checked before any work.
    Sha256 sum;
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(size - kPatchHeaderSize, kSourceWindow)));
    for (uint64_t at = kPatchHeaderSize; at < size;) {
        const size_t part = size_t(std::min<uint64_t>(piece.size(), size - at));
        if (!patch.ReadAt(at, piece.data(), part)) return Fail(error, "patch file cannot be read");
        sum.Update(piece.data(), part);
        at += part;
    }
    const Sha256Digest digest = sum.Finish();
    piece = {};
    if (std::memcmp(digest.data(), header + sizeof kMagic, digest.size()) != 0)
        return Fail(error, "patch file is corrupt (checksum)");

    StreamReader reader(patch, kPatchHeaderSize, size);
    std::shared_ptr<const literal_coding::Dictionary> dictionary;
    if (!ReadDictionary(reader, patch, dictionary)) return Fail(error, "patch file is corrupt (dictionary)");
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
        record.dictionary = dictionary;
        if (record.reference == 0) continue;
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

bool ReadPatch(const uint8_t* data, size_t size, std::vector<PatchRecord>& records, std::string& error) {
    MemoryInput input(data, size);
    if (!ReadPatch(input, records, error)) return false;
    for (PatchRecord& record : records)
        if (record.change != PatchChange::Delete) record.body = data + record.bodyOffset;
    return true;
}

bool DecodeRecord(const PatchRecord& record, const uint8_t* old, size_t oldSize, uint8_t* out, std::string& error,
                  const DecodeProgress& progress) {
    return DecodeRecord(record, DecodeSources{old, oldSize, nullptr, 0}, out, error, progress);
}

bool DecodeRecord(const PatchRecord& record, const DecodeSources& sources, uint8_t* out, std::string& error,
                  const DecodeProgress& progress) {
    PatchRecord inMemory = record;
    inMemory.bodyOffset = 0;
    MemoryInput body(record.body, record.bodySize);
    MemoryInput old(sources.old, sources.oldSize);
    MemoryInput reference(sources.reference, sources.referenceSize);
    MemoryOutput made(out);
    Sha256Digest hash;
    return DecodeRecord(inMemory, body, &old, &reference, made, hash, error, progress);
}

bool DecodeRecord(const PatchRecord& record, ByteInput& patch, ByteInput* oldInput, ByteInput* referenceInput,
                  ByteOutput& out, Sha256Digest& newHash, std::string& error, const DecodeProgress& progress) {
    SourceWindow old(oldInput);
    const bool hasReferenceFile = record.reference != 0;
    if (record.change == PatchChange::Delete) return Fail(error, record.path + ": nothing to build for a deleted file");
    if (old.Size() != (record.change == PatchChange::Patch ? record.oldSize : 0))
        return Fail(error, record.path + kPatchErrorOldFileDiffers);
    if ((referenceInput ? referenceInput->Size() : 0) != (hasReferenceFile ? record.referenceSize : 0))
        return Fail(error, record.path + ": reference file differs");
    // In a patch with a dictionary, copies may read it as if it followed the reference file.
    ReferenceInput joined(hasReferenceFile ? referenceInput : nullptr,
                          record.dictionary ? &record.dictionary->bytes : nullptr);
    SourceWindow reference(&joined);
    const bool hasReference = hasReferenceFile || record.dictionary != nullptr;
    const uint64_t total = record.newSize;
    const std::string corrupt = record.path + ": patch file is corrupt";
    const std::string unwritable = record.path + ": new file cannot be written";
    StreamReader body(patch, record.bodyOffset, record.bodyOffset + record.bodySize);
    InstructionSource reader;
    uint8_t packing = 0;
    // The model reads the whole new file as it is built, so only files that fit the buffer use it.
    if (!reader.Open(body, patch) || !body.Byte(packing) || packing > kLiteralsModeled ||
        (packing == kLiteralsModeled && total > kApplyWindow))
        return Fail(error, corrupt + " (body)");
    StreamReader section(patch, body.Position(), record.bodyOffset + record.bodySize);
    LiteralSource literals(packing, section, total, record.dictionary.get());
    OutputWindow made(out, total);
    Progress report(progress, total);
    uint64_t oldEnd = 0;
    uint64_t referenceEnd = 0;
    while (!reader.AtEnd()) {
        const uint64_t produced = made.Produced();
        uint64_t literal = 0;
        if (!reader.Varint(InstructionSource::kLiteralLength, literal) || literal > kMaxRun ||
            literal > total - produced || !literals.Read(made, literal))
            return Fail(error, made.WriteFailed() ? unwritable : corrupt + " (literal)");
        if (made.Produced() == total) break;
        uint64_t length = 0, source = 0;
        if (!reader.Varint(InstructionSource::kCopyLength, length) || length > kMaxRun ||
            length > total - made.Produced())
            return Fail(error, corrupt + " (copy)");
        // A copy of nothing only separates two long literals.
        if (length == 0) continue;
        if (!reader.Varint(InstructionSource::kCopySource, source)) return Fail(error, corrupt + " (copy)");
        if (source & 1) {
            const uint64_t distance = (source >> 1) + 1;
            if (distance > made.Produced()) return Fail(error, corrupt + " (copy before the start)");
            if (!made.CopyBack(distance, length))
                return Fail(error, made.WriteFailed() ? unwritable : record.path + ": new file cannot be read back");
        } else {
            uint64_t offset = source >> 1;
            const bool fromReference = hasReference && (offset & 1);
            if (hasReference) offset >>= 1;
            SourceWindow& from = fromReference ? reference : old;
            uint64_t& end = fromReference ? referenceEnd : oldEnd;
            const int64_t start = int64_t(end) + Unzigzag(offset);
            if (start < 0 || uint64_t(start) > from.Size() || length > from.Size() - uint64_t(start))
                return Fail(error, corrupt + " (copy outside the old file)");
            for (uint64_t at = uint64_t(start), left = length; left > 0;) {
                uint64_t piece = left;
                uint8_t* to = made.Room(piece);
                if (!to) return Fail(error, unwritable);
                if (!from.Read(at, to, size_t(piece)))
                    return Fail(error,
                                record.path + (fromReference ? ": reference" : ": old") + " file cannot be read");
                made.Advance(piece);
                at += piece;
                left -= piece;
            }
            end = uint64_t(start) + length;
        }
        report.Reached(made.Produced());
    }
    if (!reader.UsedExactly() || made.Produced() != total || !literals.UsedExactly())
        return Fail(error, corrupt + " (length)");
    if (!made.Flush()) return Fail(error, unwritable);
    newHash = made.Hash();
    report.Reached(made.Produced());
    return true;
}

bool DecodeRecordToVector(const PatchRecord& record, const std::vector<uint8_t>& old, std::vector<uint8_t>& out,
                          std::string& error, uint64_t limit, const std::vector<uint8_t>* reference) {
    if (record.newSize > limit) return Fail(error, record.path + ": new file is too large");
    MemoryInput body(record.body, record.bodySize);
    PatchRecord inMemory = record;
    inMemory.bodyOffset = 0;
    MemoryInput oldInput(old.data(), old.size());
    MemoryInput referenceInput(nullptr, 0);
    if (reference) {
        if (Sha256Of(reference->data(), reference->size()) != record.referenceHash)
            return Fail(error, record.path + ": reference file differs");
        referenceInput = MemoryInput(reference->data(), reference->size());
    }
    out.assign(size_t(record.newSize), 0);
    MemoryOutput made(out.data());
    Sha256Digest hash;
    if (!DecodeRecord(inMemory, body, &oldInput, &referenceInput, made, hash, error)) return false;
    if (hash != record.newHash) return Fail(error, record.path + ": new file differs after patching");
    return true;
}

namespace {

bool IsOld(const PatchRecord& record, const FoundFile& found) {
    return found.size == record.oldSize && found.hash == record.oldHash;
}

bool IsNew(const PatchRecord& record, const FoundFile& found) {
    return found.size == record.newSize && found.hash == record.newHash;
}

}  // namespace

PatchStep PlanRecord(const PatchRecord& record, const FoundFile& found, std::string& reason) {
    switch (record.change) {
    case PatchChange::Add:
        if (!found.exists) return PatchStep::Write;
        if (IsNew(record, found)) return PatchStep::AlreadyDone;
        reason = record.path + kPatchErrorAddedFileDiffers;
        return PatchStep::Refuse;
    case PatchChange::Delete:
        if (!found.exists) return PatchStep::AlreadyDone;
        if (IsOld(record, found)) return PatchStep::Remove;
        reason = record.path + kPatchErrorOldFileDiffers;
        return PatchStep::Refuse;
    case PatchChange::Patch:
        if (!found.exists) {
            reason = record.path + kPatchErrorOldFileMissing;
            return PatchStep::Refuse;
        }
        if (IsNew(record, found)) return PatchStep::AlreadyDone;
        if (IsOld(record, found)) return PatchStep::Write;
        reason = record.path + kPatchErrorOldFileDiffers;
        return PatchStep::Refuse;
    }
    reason = record.path + ": patch file is corrupt";
    return PatchStep::Refuse;
}

bool ApplyPatchToTree(const uint8_t* data, size_t size, std::vector<TreeFile>& tree, std::string& error,
                      uint64_t limit) {
    std::vector<PatchRecord> records;
    if (!ReadPatch(data, size, records, error)) return false;
    std::map<std::string, size_t> byPath;
    for (size_t i = 0; i < tree.size(); ++i) byPath[AsciiLowered(tree[i].path)] = i;

    // Every file is checked and every new file built before the tree changes at all.
    std::vector<PatchStep> steps;
    std::vector<std::vector<uint8_t>> built(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const auto at = byPath.find(AsciiLowered(records[i].path));
        FoundFile found;
        if (at != byPath.end()) {
            const std::vector<uint8_t>& bytes = tree[at->second].bytes;
            found = FoundFile{true, bytes.size(), Sha256Of(bytes.data(), bytes.size())};
        }
        steps.push_back(PlanRecord(records[i], found, error));
        if (steps.back() == PatchStep::Refuse) return false;
    }
    // New files are built in record order, so a reference is there already: built now, or found new.
    const auto newBytes = [&](size_t i) -> const std::vector<uint8_t>* {
        if (steps[i] == PatchStep::Write) return &built[i];
        return &tree[byPath.find(AsciiLowered(records[i].path))->second].bytes;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        if (steps[i] != PatchStep::Write) continue;
        const auto found = byPath.find(AsciiLowered(records[i].path));
        static const std::vector<uint8_t> none;
        const std::vector<uint8_t>& old = found != byPath.end() ? tree[found->second].bytes : none;
        const std::vector<uint8_t>* reference = records[i].reference ? newBytes(i - records[i].reference) : nullptr;
        if (!DecodeRecordToVector(records[i], old, built[i], error, limit, reference)) return false;
    }

    std::vector<bool> removed(tree.size(), false);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto found = byPath.find(AsciiLowered(records[i].path));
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
        if (i < removed.size() && removed[i]) continue;
        if (kept != i) tree[kept] = std::move(tree[i]);
        ++kept;
    }
    tree.resize(kept);
    return true;
}

void SealPatch(std::vector<uint8_t>& patch) {
    if (patch.size() < kPatchHeaderSize) return;
    const Sha256Digest sum = Sha256Of(patch.data() + kPatchHeaderSize, patch.size() - kPatchHeaderSize);
    std::memcpy(patch.data() + 8, sum.data(), sum.size());
}
