// Entry point of the launcher: refuse unsupported systems, then run the launcher with GDI+ started.
#include <windows.h>
#include <objidl.h>  // GDI+ needs the COM types that the lean Windows header leaves out
#include <gdiplus.h>

#include "launcher/app/Messages.h"
#include "launcher/core/Startup.h"

namespace {

// GDI+ decodes the launcher's pictures; it is up for the whole run. A failed start is not reported: the
// pictures then simply do not appear.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    ~GdiplusSession() {
        if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
    }

private:
    ULONG_PTR token_ = 0;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    if (!IsSupportedOs()) {
        // No string file is loaded yet: these are the texts the string manager has without one.
        ShowLabelMessage("Launcher:InvalidOS", "Launcher:ErrorCaption");
        return -1;
    }
    GdiplusSession gdiplus;
    return RunLauncher(instance);
}
