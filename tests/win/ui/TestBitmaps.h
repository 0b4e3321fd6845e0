#pragma once
// Helpers of the picture tests: bitmap files written by the tests, pixels read back, GDI+ kept running for
// the whole test program as the launcher keeps it for its whole run.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testbitmaps {

inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file of one colour: 24 bits per pixel, or 8 with a palette whose entry 1 is the colour.
inline std::vector<uint8_t> MakeBmp(int width, int height, COLORREF colour, int bitsPerPixel = 24) {
    const uint32_t paletteBytes = bitsPerPixel == 8 ? 256 * 4 : 0;
    const uint32_t rowSize = ((width * bitsPerPixel + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<uint8_t> out = {'B', 'M'};
    Put(out, offset + rowSize * height, 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, 40, 4);
    Put(out, width, 4);
    Put(out, height, 4);
    Put(out, 1, 2);
    Put(out, bitsPerPixel, 2);
    Put(out, 0, 4);
    Put(out, rowSize * height, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, bitsPerPixel == 8 ? 256 : 0, 4);
    Put(out, 0, 4);
    const uint8_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            const bool chosen = i == 1;
            out.insert(out.end(), {chosen ? b : uint8_t(0), chosen ? g : uint8_t(0), chosen ? r : uint8_t(0), 0});
        }
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (bitsPerPixel == 8)
                out.push_back(1);
            else
                out.insert(out.end(), {b, g, r});
        }
        for (uint32_t pad = width * bitsPerPixel / 8; pad < rowSize; ++pad) out.push_back(0);
    }
    return out;
}

inline SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) == 0) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

inline int BitsPerPixel(HBITMAP bitmap) {
    DIBSECTION section = {};
    if (GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) return 0;  // not a DIB section
    return section.dsBmih.biBitCount;
}

// The colour of one pixel, whatever the bitmap's depth; y counts from the top.
inline COLORREF PixelAt(HBITMAP bitmap, int x, int y) {
    const SIZE size = BitmapSize(bitmap);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(static_cast<size_t>(size.cx) * size.cy);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, size.cy, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != size.cy) return CLR_INVALID;
    const uint32_t pixel = pixels[static_cast<size_t>(y) * size.cx + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

inline ::testing::Environment* const gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

}  // namespace testbitmaps
