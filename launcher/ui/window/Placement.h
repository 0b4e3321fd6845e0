#pragma once
// Where the launcher's dialogs open: centred over a visible, not minimised window, else in the work area,
// and always kept inside the work area.
#include <windows.h>

void CentreInWorkArea(HWND window, HWND over);
