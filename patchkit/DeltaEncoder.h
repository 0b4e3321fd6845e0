#pragma once
// Finds what a new file shares with its old version and writes the instruction body of our patch format.
// Platform-free; used where patches are built.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace literal_coding {
struct Dictionary;
}

class DeltaEncoder {
public:
    // `relieve`, where given, is called after each kRelieveStep bytes the encoder reads of the old file as
    // it indexes it, and of the new file as it encodes it: the caller may then let the system drop the
    // pages of mapped files read so far (they are read again where needed).
    using Relieve = std::function<void()>;

    // Indexes the old bytes, which must stay alive and unchanged while the encoder is used.
    DeltaEncoder(const uint8_t* old, size_t oldSize, Relieve relieve = nullptr);
    // Indexes the old bytes and a reference (the new file of an earlier record, then the patch's
    // dictionary) to copy from as well; the copies say which of the two they read even where the
    // reference is empty.
    DeltaEncoder(const uint8_t* old, size_t oldSize, const uint8_t* reference, size_t referenceSize,
                 Relieve relieve = nullptr);
    struct Options {
        // The patch's dictionary, which the literal model may look in.
        const literal_coding::Dictionary* dictionary = nullptr;
        // Repeats inside the new file shorter than this are left to the literal model: text is often
        // smaller that way, as the model predicts a repeat for far fewer bits than a copy takes to write.
        size_t minOwnMatch = 6;
    };
    std::vector<uint8_t> Encode(const uint8_t* data, size_t size, const Options& options) const;
    std::vector<uint8_t> Encode(const uint8_t* data, size_t size) const { return Encode(data, size, Options{}); }

    static constexpr size_t kRelieveStep = size_t(32) << 20;

private:
    void Index();
    // Copies never run from the old file into the reference: where the part holding `at` ends or starts.
    size_t PartEnd(size_t at) const { return at < split_ ? split_ : oldSize_; }
    size_t PartStart(size_t at) const { return at < split_ ? 0 : split_; }

    // The old file, or the old file followed by the reference.
    const uint8_t* old_;
    size_t oldSize_;
    size_t split_;
    bool hasReference_ = false;
    std::vector<uint8_t> joined_;
    size_t stride_ = 0;
    int bits_ = 0;
    // A block hash -> kWays slots, each 1 + a position in the old file or 0 for none.
    std::vector<uint32_t> index_;
    Relieve relieve_;
};
