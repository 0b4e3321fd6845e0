#pragma once
// A stronger model for the literal bytes of text: each bit of a byte is predicted from the bits of the
// byte seen so far under the byte alone and under the one, two, three, four and six bytes before it, and
// from the byte that followed the longest earlier text (in the patch's dictionary or the file so far) that
// ends like the text before it; the predictions are mixed by weights that learn which to trust, and the
// range coder of LiteralCoder.h codes the bit with the mixed probability. It costs some table lookups per
// bit, so the writer uses it for files that fit the apply window only, and only where it codes smaller
// than the plain coder. Integers only: the encoder on the build machine and a decoder built for any
// processor compute the very same probabilities. Platform-free.
//
// Memory is fixed by the new file's size and the dictionary's (ContextBits), at most about 10 MB, whatever
// is decoded.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "patchkit/LiteralCoder.h"

namespace literal_coding {

constexpr int kModelProbabilityBits = 12;
constexpr int kModelOne = 1 << kModelProbabilityBits;

// The probability of a one (12 bits) for a point of the logistic domain (ln odds in 1/256 units), by
// straight lines between 33 points of the curve.
constexpr int Squash(int x) {
    constexpr int kPoints[33] = {1,    2,    4,    6,    10,   17,   27,   45,   74,   120,  194,
                                 311,  488,  747,  1102, 1546, 2048, 2550, 2994, 3349, 3608, 3785,
                                 3902, 3976, 4022, 4051, 4069, 4079, 4086, 4090, 4092, 4094, 4095};
    if (x > 2047) return 4095;
    if (x < -2047) return 1;
    const int weight = x & 127;
    const int at = (x >> 7) + 16;
    return (kPoints[at] * (128 - weight) + kPoints[at + 1] * weight + 64) >> 7;
}

// Squash turned around: the logistic point of each 12-bit probability.
constexpr std::array<int16_t, kModelOne> MakeStretchTable() {
    std::array<int16_t, kModelOne> table{};
    int next = 0;
    for (int x = -2047; x <= 2047; ++x) {
        const int p = Squash(x);
        for (int j = next; j <= p; ++j) table[size_t(j)] = int16_t(x);
        next = p + 1;
    }
    for (int j = next; j < kModelOne; ++j) table[size_t(j)] = 2047;
    return table;
}

inline int Stretch(int probability) {
    static constexpr std::array<int16_t, kModelOne> kTable = MakeStretchTable();
    return kTable[size_t(probability)];
}

// One learned probability: 22 bits of the chance of a one and 10 bits counting what it has seen. It moves
// by 1/(count + 1.5) of its error, so a new context learns at once and an old one settles, down to a
// floor of 1/(limit + 1.5) that keeps it following the file.
class Counters {
public:
    explicit Counters(size_t size) : states_(size, uint32_t(1) << 31) {}
    uint32_t& operator[](size_t at) { return states_[at]; }
    static int Probability(uint32_t state) { return int(state >> 20); }
    static void Update(uint32_t& state, int bit, uint32_t limit) {
        static constexpr std::array<int32_t, 1024> kSteps = [] {
            std::array<int32_t, 1024> steps{};
            for (int n = 0; n < 1024; ++n) steps[size_t(n)] = int32_t(131072 / (2 * n + 3));
            return steps;
        }();
        const uint32_t count = state & 1023;
        const int64_t probability = int64_t(state >> 10);
        const int64_t target = bit ? (int64_t(1) << 22) - 1 : 0;
        const int64_t moved = probability + (((target - probability) * kSteps[count]) >> 16);
        state = (uint32_t(moved) << 10) | std::min(count + 1, limit);
    }
    size_t Size() const { return states_.size(); }

private:
    std::vector<uint32_t> states_;
};

// The bytes before `at`, the nearest in the lowest 8 bits; bytes before the start count as zeros.
inline uint64_t History(const uint8_t* bytes, size_t at) {
    uint64_t history = 0;
    for (size_t back = 1; back <= 8 && back <= at; ++back) history |= uint64_t(bytes[at - back]) << (8 * (back - 1));
    return history;
}

class LiteralModel {
public:
    // The table size of the hashed orders for `size` bytes of text: enough room for every context so
    // much text can show, no more, so small files start quickly.
    static int ContextBits(uint64_t size) {
        int bits = 12;
        while (bits < kMaxContextBits && (uint64_t(1) << bits) < size * 8) ++bits;
        return bits;
    }

    // A model for a file of `newSize` bytes. Where a dictionary is given (it must stay as long as the
    // model), the model looks for repeats in it as if it stood before the file.
    explicit LiteralModel(uint64_t newSize, const uint8_t* dictionary = nullptr, size_t dictionarySize = 0)
        : bits_(ContextBits(newSize)),
          order0_(256),
          order1_(size_t(1) << 16),
          hashed_{Counters(size_t(1) << bits_), Counters(size_t(1) << bits_), Counters(size_t(1) << bits_),
                  Counters(size_t(1) << bits_)},
          matches_(size_t(1) << 6),
          dictionary_(dictionary),
          dictionarySize_(dictionary ? dictionarySize : 0),
          positionBits_(ContextBits(newSize + dictionarySize_) - 2),
          positions_(size_t(1) << positionBits_, 0) {
        for (auto& set : weights_) set.fill(kStartWeight);
    }

    // Starts the byte at `at` of `bytes`, whose earlier bytes are known. Where `follow` is set, `bytes` is
    // the file being built (the same bytes each time, growing), and the model looks in it for the longest
    // earlier text that ends like the text before `at`, and expects the byte that came next there.
    void Begin(const uint8_t* bytes, size_t at, bool follow) {
        node_ = 1;
        known_ = 0;
        const uint64_t history = History(bytes, at);
        base1_ = uint32_t(history & 0xFF) << 8;
        contexts_[0] = Hash(history & 0xFFFF, 0x2C9277B5u);
        contexts_[1] = Hash(history & 0xFFFFFF, 0x9E3779B1u);
        contexts_[2] = Hash(history & 0xFFFFFFFF, 0x85EBCA77u);
        contexts_[3] = Hash(history & 0xFFFFFFFFFFFFull, 0xC2B2AE3Du);
        FindBlocks();
        expected_ = -1;
        if (follow) {
            FollowMatch(bytes, at);
            if (length_ > 0) expected_ = TextAt(bytes, match_);
        }
    }

    // The chance that the next bit is a one, in 12 bits (never 0 or 4096).
    int Predict() {
        // Within a half byte the counters of a context lie together: one cache line per order and half.
        const uint32_t inHalf = known_ < 4 ? node_ : (node_ & ((1u << (known_ - 4)) - 1)) | (1u << (known_ - 4));
        slots_[0] = &order0_[node_];
        slots_[1] = &order1_[base1_ | node_];
        for (int i = 0; i < kHashedOrders; ++i) slots_[2 + i] = &hashed_[size_t(i)][blocks_[i] + inHalf];
        slots_[6] = nullptr;
        const int known = known_;
        if (expected_ >= 0 && uint32_t((expected_ | 256) >> (8 - known)) == node_) {
            const uint32_t bit = uint32_t(expected_ >> (7 - known)) & 1;
            const uint32_t bucket = length_ < 16 ? length_ : 16 + std::min<uint32_t>((length_ - 16) / 4, 15);
            slots_[6] = &matches_[bucket * 2 + bit];
        }
        const std::array<int32_t, kInputs>& weights = weights_[WeightSet(known)];
        int64_t dot = 0;
        for (int i = 0; i < kCounted; ++i) {
            inputs_[i] = slots_[i] ? Stretch(Counters::Probability(*slots_[i])) : 0;
            dot += int64_t(weights[size_t(i)]) * inputs_[i];
        }
        inputs_[kInputs - 1] = 256;  // a constant input lets the mixer lean one way
        dot += int64_t(weights[kInputs - 1]) * inputs_[kInputs - 1];
        mixed_ = std::clamp(Squash(int(dot >> 16)), 1, kModelOne - 1);
        return mixed_;
    }

    // The bits of the byte known so far below a leading one.
    uint32_t Node() const { return node_; }

    // Learns the bit just coded and moves on to the next one.
    void Update(int bit) {
        static constexpr uint32_t kLimits[kCounted] = {60, 250, 250, 250, 250, 250, 1000};
        for (int i = 0; i < kCounted; ++i)
            if (slots_[i]) Counters::Update(*slots_[i], bit, kLimits[i]);
        std::array<int32_t, kInputs>& weights = weights_[WeightSet(known_)];
        const int32_t error = (bit << kModelProbabilityBits) - mixed_;
        for (int i = 0; i < kInputs; ++i) weights[size_t(i)] += (inputs_[i] * error) >> kWeightStep;
        node_ = (node_ << 1) | uint32_t(bit);
        if (++known_ == 4) FindBlocks();
    }

private:
    static constexpr int kHashedOrders = 4;  // orders 2, 3, 4 and 6
    static constexpr int kCounted = 7;       // orders 0, 1, the hashed orders and the match
    static constexpr int kInputs = kCounted + 1;
    static constexpr int32_t kStartWeight = 1 << 14;
    // Weights move by input * error / 2^kWeightStep: slowly enough to settle within a small file.
    static constexpr int kWeightStep = 12;
    // Earlier text is looked up by its last kMatchOrder bytes, and a match is followed up to kMaxLength.
    static constexpr size_t kMatchOrder = 6;
    static constexpr uint32_t kMaxLength = 65535;
    // Tables of 2^kMaxContextBits counters at most: 8 MB for the four hashed orders.
    static constexpr int kMaxContextBits = 19;

    static uint32_t Hash(uint64_t value, uint32_t multiplier) {
        const uint32_t h = ((uint32_t(value) + 1) * multiplier) ^ (uint32_t(value >> 32) * 0x27D4EB2Fu);
        return h ^ (h >> 15);
    }
    // A byte of the text the match looks in: the dictionary, then the file.
    uint8_t TextAt(const uint8_t* file, size_t at) const {
        return at < dictionarySize_ ? dictionary_[at] : file[at - dictionarySize_];
    }
    // Where the kMatchOrder bytes of the text before `end` are remembered.
    uint32_t PositionSlot(const uint8_t* file, size_t end) const {
        uint64_t gram = 0;
        if (end >= dictionarySize_ + kMatchOrder) {
            const uint8_t* last = file + (end - dictionarySize_);
            for (size_t i = kMatchOrder; i > 0; --i) gram = (gram << 8) | *(last - i);
        } else {
            for (size_t i = kMatchOrder; i > 0; --i) gram = (gram << 8) | TextAt(file, end - i);
        }
        return uint32_t((gram * 0x9E3779B97F4A7C15ull) >> (64 - positionBits_));
    }
    // Moves the match on by the byte before `at` of the file, or looks for a new one where it failed.
    // Every position of the text before it is remembered by the kMatchOrder bytes that end there (0: none).
    void FollowMatch(const uint8_t* file, size_t at) {
        const size_t end = dictionarySize_ + at;
        if (length_ > 0 && end > 0 && TextAt(file, match_) == TextAt(file, end - 1)) {
            ++match_;
            length_ = std::min(length_ + 1, kMaxLength);
        } else {
            length_ = 0;
        }
        for (; indexed_ < end; ++indexed_)
            if (indexed_ >= kMatchOrder) positions_[PositionSlot(file, indexed_)] = uint32_t(indexed_);
        if (end < kMatchOrder) return;
        const uint32_t slot = PositionSlot(file, end);
        if (length_ == 0 && positions_[slot] != 0) {
            const size_t candidate = positions_[slot];
            uint32_t length = 0;
            while (length < 32 && length < candidate &&
                   TextAt(file, candidate - 1 - length) == TextAt(file, end - 1 - length))
                ++length;
            if (length >= kMatchOrder) {
                match_ = candidate;
                length_ = length;
            }
        }
        positions_[slot] = uint32_t(end);
        indexed_ = end + 1;
    }
    // The block of 16 counters of each hashed order for the half byte to come: its context and the first
    // half of the byte where that is known.
    void FindBlocks() {
        const uint32_t shift = uint32_t(32 - (bits_ - 4));
        for (int i = 0; i < kHashedOrders; ++i) {
            uint32_t h = (contexts_[i] + node_ * 0x6F4F2A35u) * 0x7FEB352Du;
            h ^= h >> 15;
            blocks_[i] = (h >> shift) << 4;
        }
    }
    // The weights are chosen by how many bits of the byte are known (the first bits of a byte, letter or
    // digit or punctuation, follow other orders than the last) and by whether a match expects the byte.
    size_t WeightSet(int known) const {
        const size_t matching = slots_[6] == nullptr ? 0 : length_ < 16 ? 1 : 2;
        return size_t(known) * 3 + matching;
    }

    int bits_;
    Counters order0_;
    Counters order1_;
    std::array<Counters, kHashedOrders> hashed_;
    Counters matches_;
    const uint8_t* dictionary_;
    size_t dictionarySize_;
    int positionBits_;
    std::vector<uint32_t> positions_;
    size_t indexed_ = 0;
    size_t match_ = 0;
    uint32_t length_ = 0;
    int expected_ = -1;
    std::array<std::array<int32_t, kInputs>, 24> weights_;
    uint32_t node_ = 1;
    uint32_t base1_ = 0;
    uint32_t contexts_[kHashedOrders] = {};
    uint32_t blocks_[kHashedOrders] = {};
    int known_ = 0;
    uint32_t* slots_[kCounted] = {};
    int inputs_[kInputs] = {};
    int mixed_ = kModelOne / 2;
};

// The bits of one byte through the model, most significant first: `code(chance, place)` codes or decodes
// the bit at `place` given its chance of being a one, and returns it.
template <typename CodeBit>
uint8_t ModelByte(LiteralModel& model, CodeBit code) {
    for (int place = 7; place >= 0; --place) {
        const int chance = model.Predict();
        model.Update(int(code(uint32_t(chance), place)));
    }
    return uint8_t(model.Node());
}

// Codes chosen bytes of a new file, each under all the bytes before it (copied ones too).
class ModelEncoder {
public:
    explicit ModelEncoder(LiteralModel model) : model_(std::move(model)) {}
    void Byte(const uint8_t* file, size_t at) {
        model_.Begin(file, at, true);
        ModelByte(model_, [&](uint32_t chance, int place) {
            const uint32_t bit = uint32_t(file[at] >> place) & 1;
            coder_.Modeled(bit, chance);
            return bit;
        });
    }
    std::vector<uint8_t> Finish() { return coder_.Finish(); }

private:
    LiteralModel model_;
    Encoder coder_;
};

class ModelDecoder {
public:
    ModelDecoder(LiteralModel model, ByteFeed& feed) : model_(std::move(model)), coder_(feed) {}
    // The byte at `at` of the file being built, whose bytes before `at` are all there.
    uint8_t Byte(const uint8_t* file, size_t at) {
        model_.Begin(file, at, true);
        return ModelByte(model_, [&](uint32_t chance, int) { return coder_.Modeled(chance); });
    }
    bool UsedExactly() const { return coder_.UsedExactly(); }
    bool Overrun() const { return coder_.Overrun(); }

private:
    LiteralModel model_;
    Decoder coder_;
};

// A patch's dictionary: text that recurs in its new files, where every record's literal model looks for
// repeats.
struct Dictionary {
    std::vector<uint8_t> bytes;
};

// Where a record's literal model starts: new, looking into the dictionary where there is one.
inline LiteralModel StartModel(uint64_t newSize, const Dictionary* dictionary) {
    return dictionary ? LiteralModel(newSize, dictionary->bytes.data(), dictionary->bytes.size())
                      : LiteralModel(newSize);
}

}  // namespace literal_coding
