#pragma once
// The plain BMP layout that the launcher's own artwork uses: an uncompressed picture of 8 bits with a
// colour table or of 24 bits, with the classic information header or a longer one. The launcher copies
// such pictures straight into a bitmap; anything else goes to GDI+. Platform-free.
#include <cstddef>
#include <cstdint>
#include <vector>

struct PlainBmp {
    int width = 0;
    int height = 0;                 // always positive
    bool topDown = false;           // rows stored from the top (a negative height in the file)
    int bitCount = 0;               // 8 or 24
    std::vector<uint32_t> colours;  // the colour table of an 8-bit picture, as stored (blue, green, red, 0)
    size_t pixelOffset = 0;         // where the first stored row starts
    size_t stride = 0;              // bytes per stored row, padded to 4
};

// True when bytes hold a complete plain BMP; the fields then describe it.
bool ParsePlainBmp(const uint8_t* bytes, size_t size, PlainBmp& bmp);
