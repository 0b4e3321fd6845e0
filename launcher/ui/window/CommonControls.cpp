#include "launcher/ui/window/CommonControls.h"

#include <windows.h>
#include <commctrl.h>

void LoadCommonControls() {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    // A library older than version 6 knows no standard classes and refuses the whole request.
    if (InitCommonControlsEx(&controls)) return;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
}
