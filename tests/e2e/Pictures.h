#pragma once
// Picture files for the launcher's windows, made on the spot: a flat colour is easy to recognise on the
// screen.
#include <windows.h>

#include <string>

// A 24-bit BMP file of the size, every pixel of the colour.
std::string FlatBitmapFile(int width, int height, COLORREF colour);
// Whether two colours differ by at most the tolerance in each channel.
bool SameColour(COLORREF a, COLORREF b, int tolerance = 8);
