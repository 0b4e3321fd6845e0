#pragma once
// Pictures of the launcher folder (localised where a variant exists) for the dialogs' picture controls.
#include <windows.h>

#include <string>

// The decoded bitmap of a bare file name such as "splash.bmp", or null. The caller owns it.
HBITMAP LoadLauncherBitmap(const std::wstring& file);

// Puts that bitmap into picture control controlId of the dialog and returns it (null when there is no
// picture, and the control then shows nothing). The control never deletes it: the window does, once it
// no longer shows it.
HBITMAP ShowLauncherBitmap(HWND dialog, int controlId, const std::wstring& file);
