// Entry point of the launcher: refuse unsupported systems, then run the launcher; GDI+ is shut down at
// the end if a picture started it.
#include <windows.h>

#include "base/DllSearchWin.h"
#include "launcher/app/Messages.h"
#include "launcher/core/Startup.h"
#include "launcher/ui/GdiplusOnDemand.h"
#include "launcher/resources/TextLabels.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything loads a library: an update may run this program elevated, and a library planted in
    // its folder or the current one would then run with those rights.
    RestrictDllSearch();
    if (!IsSupportedOs()) {
        // No string file is loaded yet: these are the texts the string manager has without one.
        ShowLabelMessage(label::kLauncherInvalidOS, label::kLauncherErrorCaption);
        return -1;
    }
    // GDI+ starts with the first picture shown and is shut down when the launcher is done.
    GdiplusShutdownAtEnd gdiplus;
    return RunLauncher(instance);
}
