// The plain BMP layout the launcher copies without GDI+: which files count as plain, and what is read
// from them. Everything refused here goes to GDI+ instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "launcher/ui/PlainBmp.h"

namespace {

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A well-formed file: headers, colourCount table entries, then rows of the given stride.
std::vector<uint8_t> MakeFile(int width, int height, int bitCount, uint32_t colourCount) {
    const int rows = height < 0 ? -height : height;
    const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    const size_t offset = 14 + 40 + colourCount * 4;
    std::vector<uint8_t> bytes(offset + stride * rows, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    Put32(bytes, 10, static_cast<uint32_t>(offset));
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<uint32_t>(width));
    Put32(bytes, 22, static_cast<uint32_t>(height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, static_cast<uint32_t>(bitCount));
    Put32(bytes, 46, colourCount);
    for (uint32_t i = 0; i < colourCount; ++i) Put32(bytes, 54 + i * 4, 0x00010203u * i);
    return bytes;
}

struct PlainCase {
    const char* name;
    int width, height, bitCount;
    uint32_t colourCount;
    std::function<void(std::vector<uint8_t>&)> change;  // applied to the well-formed file
    bool plain;
};

TEST(PlainBmp, WhichFilesArePlain) {
    const auto none = [](std::vector<uint8_t>&) {};
    const std::vector<PlainCase> cases = {
        {"24-bit bottom-up", 37, 21, 24, 0, none, true},
        {"24-bit top-down", 5, -3, 24, 0, none, true},
        {"8-bit with its table", 16, 9, 8, 20, none, true},
        {"8-bit, table size 0 means 256", 4, 4, 8, 256, [](auto& b) { Put32(b, 46, 0); }, true},
        {"not BM", 4, 4, 24, 0, [](auto& b) { b[1] = 'X'; }, false},
        {"run-length compressed", 4, 4, 8, 2, [](auto& b) { Put32(b, 30, 1); }, false},
        {"32 bits", 4, 4, 32, 0, none, false},
        {"4 bits", 4, 4, 4, 16, none, false},
        {"two planes", 4, 4, 24, 0, [](auto& b) { Put16(b, 26, 2); }, false},
        {"short information header", 4, 4, 24, 0, [](auto& b) { Put32(b, 14, 12); }, false},
        {"zero width", 4, 4, 24, 0, [](auto& b) { Put32(b, 18, 0); }, false},
        {"zero height", 4, 4, 24, 0, [](auto& b) { Put32(b, 22, 0); }, false},
        {"wider than the bound", 4, 4, 24, 0, [](auto& b) { Put32(b, 18, 0x8000); }, false},
        {"last row cut short", 4, 4, 24, 0, [](auto& b) { b.pop_back(); }, false},
        {"more than 256 colours", 4, 4, 8, 2, [](auto& b) { Put32(b, 46, 257); }, false},
        {"table runs into the pixels", 4, 4, 8, 2, [](auto& b) { Put32(b, 46, 3); }, false},
        {"pixels beyond the end", 4, 4, 24, 0, [](auto& b) { Put32(b, 10, static_cast<uint32_t>(b.size())); }, false},
        {"headers cut short", 4, 4, 24, 0, [](auto& b) { b.resize(50); }, false},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = MakeFile(c.width, c.height, c.bitCount, c.colourCount);
        c.change(bytes);
        PlainBmp bmp;
        EXPECT_EQ(ParsePlainBmp(bytes.data(), bytes.size(), bmp), c.plain);
    }
    PlainBmp bmp;
    EXPECT_FALSE(ParsePlainBmp(nullptr, 0, bmp));
}

TEST(PlainBmp, ReadsSizeRowsAndColours) {
    struct ReadCase {
        const char* name;
        int width, height, bitCount;
        uint32_t colourCount;
        int rows;
        bool topDown;
        size_t stride;
    };
    const std::vector<ReadCase> cases = {
        {"24-bit rows padded to 4 bytes", 37, 21, 24, 0, 21, false, 112},
        {"24-bit top-down", 5, -3, 24, 0, 3, true, 16},
        {"8-bit with 20 colours", 16, 9, 8, 20, 9, false, 16},
        {"8-bit odd width", 3, 2, 8, 2, 2, false, 4},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = MakeFile(c.width, c.height, c.bitCount, c.colourCount);
        PlainBmp bmp;
        ASSERT_TRUE(ParsePlainBmp(bytes.data(), bytes.size(), bmp));
        EXPECT_EQ(bmp.width, c.width);
        EXPECT_EQ(bmp.height, c.rows);
        EXPECT_EQ(bmp.topDown, c.topDown);
        EXPECT_EQ(bmp.bitCount, c.bitCount);
        EXPECT_EQ(bmp.stride, c.stride);
        EXPECT_EQ(bmp.pixelOffset, 54 + c.colourCount * 4);
        ASSERT_EQ(bmp.colours.size(), c.colourCount);
        if (c.colourCount > 1) EXPECT_EQ(bmp.colours[1], 0x00010203u);
    }
}

}  // namespace
