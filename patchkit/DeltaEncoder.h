#pragma once
// Finds what a new file shares with its old version and writes the instruction body of our patch format.
// Platform-free; used where patches are built.
#include <cstddef>
#include <cstdint>
#include <vector>

class DeltaEncoder {
public:
    // Indexes the old bytes, which must stay alive and unchanged while the encoder is used.
    DeltaEncoder(const uint8_t* old, size_t oldSize);
    std::vector<uint8_t> Encode(const uint8_t* data, size_t size) const;

private:
    const uint8_t* old_;
    size_t oldSize_;
    size_t stride_ = 0;
    int bits_ = 0;
    // A block hash -> kWays slots, each 1 + a position in the old file or 0 for none.
    std::vector<uint32_t> index_;
};
