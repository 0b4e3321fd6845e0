// The stored patch file's checksum: the published vector, every tail length, and the block rule of a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "launcher/update/list/PatchHash.h"

namespace {

// Expected values computed by a separate implementation of the published procedure (with the starting
// value in place of the length). Bytes 0xF3, 0x80, 0xFF and 0x9C test the signed reading of the tails.
const uint8_t kBytes[] = {0x41, 0xF3, 0x80, 0x7F, 0xFF, 0x00, 0x9C};

struct HashCase {
    size_t length;
    uint32_t fromZero;
    uint32_t fromSeed;  // starting value 0x12345678
};

const HashCase kCases[] = {
    {0, 0x00000000, 0x00000000}, {1, 0x973FC315, 0xC6119DA2}, {2, 0x4E875400, 0x1AC7D9CF}, {3, 0x6EEEDBA6, 0x22B2C932},
    {4, 0xAFC26D77, 0x797005E3}, {5, 0xBE6B0C1D, 0x47E9C04D}, {6, 0x2C8CA555, 0xB57E20C4}, {7, 0xA18D9828, 0x16F95955},
};

std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(PatchHash, AbcFromZeroIsThePublishedValue) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(PatchHash(abc, 3, 0), 0xE5186B3Au);
}

TEST(PatchHash, EveryTailLengthFromBothStartingValues) {
    for (const HashCase& c : kCases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(PatchHash(kBytes, c.length, 0), c.fromZero);
        EXPECT_EQ(PatchHash(kBytes, c.length, 0x12345678), c.fromSeed);
    }
}

TEST(PatchHash, NoBlockGivesZeroWhateverTheStartingValue) {
    EXPECT_EQ(PatchHash(nullptr, 5, 0x12345678), 0u);
    EXPECT_EQ(PatchHash(kBytes, 0, 0x12345678), 0u);
}

TEST(PatchFileHash, FileAcrossTheBlockBoundaryIsHashedPerBlock) {
    const std::vector<uint8_t> bytes = Pattern(kPatchHashBlock + 100);
    const uint32_t file = PatchFileHash(bytes.data(), bytes.size());
    EXPECT_EQ(file, 0x3E31FFBCu);
    EXPECT_NE(file, PatchHash(bytes.data(), bytes.size(), 0));
    const uint32_t first = PatchHash(bytes.data(), kPatchHashBlock, 0);
    EXPECT_EQ(file, PatchHash(bytes.data() + kPatchHashBlock, 100, first));
}

TEST(PatchFileHash, OneWholeBlockAndAnEmptyFile) {
    const std::vector<uint8_t> bytes = Pattern(kPatchHashBlock);
    EXPECT_EQ(PatchFileHash(bytes.data(), bytes.size()), 0xD8831CD8u);
    EXPECT_EQ(PatchFileHash(bytes.data(), 0), 0u);
}

}  // namespace
