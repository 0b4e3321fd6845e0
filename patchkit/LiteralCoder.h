#pragma once
// The literal bytes of a patch body, squeezed by an adaptive binary range coder (the published scheme with
// 11-bit probabilities and a held-back carry byte). Each byte is coded bit by bit, most significant first,
// under the top three bits of the byte before it in the new file: enough to tell letters from digits and
// punctuation, few enough contexts to learn within one small file. Platform-free.
//
// The decoder reads only its own span and says so when a stream asks for a byte past its end; it never
// fails in any other way, a damaged stream just gives other bytes (the new file's SHA-256 catches those).
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <vector>

namespace literal_coding {

constexpr int kProbabilityBits = 11;
constexpr uint32_t kProbabilityOne = 1u << kProbabilityBits;
constexpr int kAdaptShift = 4;
constexpr uint32_t kTop = 1u << 24;

constexpr int kContextShift = 5;

// One probability of a zero per tree node (255 used of 256), for each context of the preceding byte.
class ByteModel {
public:
    ByteModel() { std::fill(std::begin(probabilities_), std::end(probabilities_), uint16_t(kProbabilityOne / 2)); }
    uint16_t* Tree(uint8_t previous) { return &probabilities_[size_t(previous >> kContextShift) * 256]; }

private:
    uint16_t probabilities_[(256 >> kContextShift) * 256];
};

// The instruction stream's bytes, each coded under which field of an instruction it belongs to (literal
// length, copy length, copy source) and its place in that field's varint: lengths and offsets repeat their
// first bytes far more than their later ones.
class InstructionModel {
public:
    // Few instructions per file: their probabilities learn faster than the literals' do.
    static constexpr int kAdaptShift = 4;
    static constexpr int kFields = 3;
    static constexpr int kPlaces = 4;
    InstructionModel() {
        std::fill(std::begin(probabilities_), std::end(probabilities_), uint16_t(kProbabilityOne / 2));
    }
    uint16_t* Tree(int field, int place) {
        return &probabilities_[size_t(field * kPlaces + std::min(place, kPlaces - 1)) * 256];
    }

private:
    uint16_t probabilities_[kFields * kPlaces * 256];
};

class Encoder {
public:
    void Byte(uint8_t previous, uint8_t value) { Coded(model_.Tree(previous), value); }
    // A byte under a tree of probabilities the caller keeps (the instruction stream has its own).
    void Coded(uint16_t* tree, uint8_t value, int adapt = kAdaptShift) {
        uint32_t node = 1;
        for (int bit = 7; bit >= 0; --bit) {
            const uint32_t one = (value >> bit) & 1;
            Bit(tree[node], one, adapt);
            node = (node << 1) | one;
        }
    }
    // One bit whose chance of being a one a model outside says, in 12 bits (1..4095).
    void Modeled(uint32_t one, uint32_t oneChance) { Code((range_ >> 12) * (4096 - oneChance), one); }
    // The coded bytes; the coder is spent afterwards.
    std::vector<uint8_t> Finish() {
        for (int i = 0; i < 5; ++i) ShiftLow();
        return std::move(out_);
    }

private:
    void Bit(uint16_t& probability, uint32_t one, int adapt) {
        Code((range_ >> kProbabilityBits) * probability, one);
        if (!one)
            probability = uint16_t(probability + ((kProbabilityOne - probability) >> adapt));
        else
            probability = uint16_t(probability - (probability >> adapt));
    }
    // A zero takes the range below `bound`, a one the rest.
    void Code(uint32_t bound, uint32_t one) {
        if (!one) {
            range_ = bound;
        } else {
            low_ += bound;
            range_ -= bound;
        }
        while (range_ < kTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }
    // Holds back a byte while a carry could still reach it (a run of 0xFF bytes waits with it).
    void ShiftLow() {
        if (uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const uint8_t carry = uint8_t(low_ >> 32);
            uint8_t held = cache_;
            do {
                out_.push_back(uint8_t(held + carry));
                held = 0xFF;
            } while (--pending_ != 0);
            cache_ = uint8_t(low_ >> 24);
        }
        ++pending_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    ByteModel model_;
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t pending_ = 1;
    std::vector<uint8_t> out_;
};

// Hands a decoder its input piece by piece, so a stream far larger than memory is read through a buffer.
class ByteFeed {
public:
    // The next piece of the stream; false when none is left.
    virtual bool More(const uint8_t*& data, size_t& size) = 0;
    virtual bool Exhausted() const = 0;

protected:
    ~ByteFeed() = default;
};

class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : data_(data), size_(size) { Start(); }
    explicit Decoder(ByteFeed& feed) : feed_(&feed) { Start(); }
    uint8_t Byte(uint8_t previous) { return Coded(model_.Tree(previous)); }
    uint8_t Coded(uint16_t* tree, int adapt = kAdaptShift) {
        uint32_t node = 1;
        while (node < 256) node = (node << 1) | Bit(tree[node], adapt);
        return uint8_t(node);
    }
    // One bit whose chance of being a one a model outside says, in 12 bits (1..4095).
    uint32_t Modeled(uint32_t oneChance) { return Code((range_ >> 12) * (4096 - oneChance)); }
    // True when the stream was read to its last byte and not beyond: what an intact stream does.
    bool UsedExactly() const { return !overrun_ && position_ == size_ && (!feed_ || feed_->Exhausted()); }
    bool Overrun() const { return overrun_; }

private:
    void Start() {
        for (int i = 0; i < 5; ++i) code_ = (code_ << 8) | Next();
    }
    uint32_t Bit(uint16_t& probability, int adapt) {
        const uint32_t one = Code((range_ >> kProbabilityBits) * probability);
        if (!one)
            probability = uint16_t(probability + ((kProbabilityOne - probability) >> adapt));
        else
            probability = uint16_t(probability - (probability >> adapt));
        return one;
    }
    uint32_t Code(uint32_t bound) {
        uint32_t one;
        if (code_ < bound) {
            range_ = bound;
            one = 0;
        } else {
            code_ -= bound;
            range_ -= bound;
            one = 1;
        }
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = (code_ << 8) | Next();
        }
        return one;
    }
    uint8_t Next() {
        if (position_ < size_) return data_[position_++];
        if (feed_ && feed_->More(data_, size_) && size_ > 0) {
            position_ = 1;
            return data_[0];
        }
        size_ = position_ = 0;
        overrun_ = true;
        return 0;
    }

    ByteModel model_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    ByteFeed* feed_ = nullptr;
    size_t position_ = 0;
    uint32_t code_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    bool overrun_ = false;
};

}  // namespace literal_coding
