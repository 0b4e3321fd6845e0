#pragma once
// Windows of a running launcher, looked at from outside.
#include <windows.h>

#include <string>
#include <vector>

// Top-level dialog windows ("#32770") of the process whose text is the caption; the splash is one.
std::vector<HWND> DialogsOf(DWORD processId, const std::wstring& caption);
// The game's main window, found by its class; none when no game window is there.
HWND FindGameWindow();
// The colour of a point of the screen, as drawn.
COLORREF ScreenPixel(POINT point);
RECT WorkArea();
inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}
