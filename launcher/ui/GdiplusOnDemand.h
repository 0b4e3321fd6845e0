#pragma once
// GDI+ decodes the launcher's pictures. It is started with the first picture, not at the program's start:
// a plain play start creates the game before it shows any picture, and GDI+ (with the libraries it
// brings in) would only delay that. Once started it stays up until the entry point shuts it down.
#include <windows.h>

// Starts GDI+ the first time it is asked for; true while it is running. A failed start is tried again at
// the next picture.
bool StartGdiplusOnDemand();

// Shuts GDI+ down when it was started here; the entry point holds one for the whole run.
class GdiplusShutdownAtEnd {
public:
    GdiplusShutdownAtEnd() = default;
    GdiplusShutdownAtEnd(const GdiplusShutdownAtEnd&) = delete;
    GdiplusShutdownAtEnd& operator=(const GdiplusShutdownAtEnd&) = delete;
    ~GdiplusShutdownAtEnd();
};
