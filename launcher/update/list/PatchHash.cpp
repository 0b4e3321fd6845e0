/*
 * Computes the patch files' checksum: each four bytes as two little-endian 16-bit halves, then the
 * one to three tail bytes, then a final mixing; PatchFileHash chains it over fixed-size blocks.
 */
#include "launcher/update/list/PatchHash.h"

namespace {

uint32_t Read16(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8);
}

// The tail bytes count as signed characters, as the published procedure reads them.
uint32_t SignedByte(uint8_t byte) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

}  // namespace

uint32_t PatchHash(const uint8_t* data, size_t length, uint32_t previous) {
    // Empty or null input gives 0 whatever the seed, so an empty file hashes to 0.
    if (data == nullptr || length == 0) return 0;

    uint32_t h = previous;
    // Example: 7 bytes make one group of four and a tail of 3.
    const size_t tail = length & 3;
    for (size_t groups = length >> 2; groups > 0; --groups, data += 4) {
        h += Read16(data);
        const uint32_t t = (Read16(data + 2) << 11) ^ h;
        h = (h << 16) ^ t;
        h += h >> 11;
    }

    switch (tail) {
    case 3:
        h += Read16(data);
        h ^= h << 16;
        h ^= SignedByte(data[2]) << 18;
        h += h >> 11;
        break;
    case 2:
        h += Read16(data);
        h ^= h << 11;
        h += h >> 17;
        break;
    case 1:
        h += SignedByte(data[0]);
        h ^= h << 10;
        h += h >> 1;
        break;
    }

    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return h;
}

uint32_t PatchFileHash(const uint8_t* data, size_t length) {
    uint32_t h = 0;
    for (size_t offset = 0; offset < length; offset += kPatchHashBlock) {
        // A 20000-byte file hashes its first 16384 bytes from seed 0, then the last 3616 bytes
        // seeded with that result.
        const size_t block = length - offset < kPatchHashBlock ? length - offset : kPatchHashBlock;
        h = PatchHash(data + offset, block, h);
    }
    return h;
}
