#include "launcher/ui/GdiplusOnDemand.h"

#include <objidl.h>  // GDI+ needs the COM types that the lean Windows header leaves out
#include <gdiplus.h>

namespace {

// The token of the running GDI+; 0 while it is not running. The launcher has one thread.
ULONG_PTR gdiplusToken = 0;

}  // namespace

bool StartGdiplusOnDemand() {
    if (gdiplusToken != 0) return true;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) != Gdiplus::Ok) gdiplusToken = 0;
    return gdiplusToken != 0;
}

GdiplusShutdownAtEnd::~GdiplusShutdownAtEnd() {
    if (gdiplusToken == 0) return;
    Gdiplus::GdiplusShutdown(gdiplusToken);
    gdiplusToken = 0;
}
