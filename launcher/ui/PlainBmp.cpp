/*
 * Checks a byte buffer for the plain BMP layout and fills a PlainBmp without copying any pixels.
 * It reads the little-endian file and information headers and rejects everything except
 * uncompressed, single-plane pictures of 8 or 24 bits within the size bound. It then checks that
 * the colour table ends before the pixel offset and that every padded row lies inside the buffer.
 */
#include "launcher/ui/PlainBmp.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int kLargestSide = 0x7FFF;  // the same bound as for every other picture

uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool ParsePlainBmp(const uint8_t* bytes, size_t size, PlainBmp& bmp) {
    // The 54 bytes of both fixed headers must be present, so the reads below, up to info + 32 and
    // bytes + 10, stay in bounds.
    if (bytes == nullptr || size < kFileHeaderBytes + kInfoHeaderBytes) return false;
    if (bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint8_t* info = bytes + kFileHeaderBytes;
    const uint32_t infoSize = Read32(info);
    const auto width = static_cast<int32_t>(Read32(info + 4));
    const auto height = static_cast<int32_t>(Read32(info + 8));
    const uint16_t planes = Read16(info + 12);
    const uint16_t bitCount = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    const uint32_t coloursUsed = Read32(info + 32);
    const uint64_t pixelOffset = Read32(bytes + 10);

    if (infoSize < kInfoHeaderBytes || planes != 1 || compression != 0) return false;
    if (bitCount != 8 && bitCount != 24) return false;
    // A negative height means the rows are stored top-down; a height of zero is refused.
    if (width <= 0 || width > kLargestSide || height == 0 || height < -kLargestSide || height > kLargestSide)
        return false;

    // The table starts after the information header, whatever its stored length, and 64-bit sums
    // keep a huge infoSize from wrapping.
    const uint64_t tableStart = kFileHeaderBytes + static_cast<uint64_t>(infoSize);
    // An 8-bit picture that stores 0 colours has all 256; 24-bit pictures have no table.
    const uint64_t colourCount = bitCount == 8 ? (coloursUsed != 0 ? coloursUsed : 256) : 0;
    if (colourCount > 256 || tableStart + colourCount * 4 > pixelOffset) return false;

    const int rows = height < 0 ? -height : height;
    // Rows are padded to 4 bytes: a width of 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes, and
    // a width of 5 at 8 bits gives 8 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (pixelOffset + stride * static_cast<uint64_t>(rows) > size) return false;

    bmp.width = width;
    bmp.height = rows;
    bmp.topDown = height < 0;
    bmp.bitCount = bitCount;
    bmp.colours.clear();
    for (uint64_t i = 0; i < colourCount; ++i) bmp.colours.push_back(Read32(bytes + tableStart + i * 4));
    bmp.pixelOffset = static_cast<size_t>(pixelOffset);
    bmp.stride = static_cast<size_t>(stride);
    return true;
}
