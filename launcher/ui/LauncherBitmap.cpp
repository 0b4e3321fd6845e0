/*
 * Resolves a bare launcher file name, decodes it through ImageWrapper and hands the bitmap out to
 * the caller.
 */
#include "launcher/ui/LauncherBitmap.h"

#include "launcher/app/LauncherApp.h"
#include "launcher/text/LauncherFiles.h"
#include "launcher/ui/ImageWrapper.h"

HBITMAP LoadLauncherBitmap(const std::wstring& file) {
    ImageWrapper image;
    image.LoadFromFile(
        ResolveLauncherFile(TheApp().launcherDir, file));  // a missing or undecodable picture is not reported
    // Detach keeps the holder's destructor from deleting the bitmap; after a failed load this is
    // null.
    return image.Detach();
}

HBITMAP ShowLauncherBitmap(HWND dialog, int controlId, const std::wstring& file) {
    HBITMAP bitmap = LoadLauncherBitmap(file);
    HWND control = GetDlgItem(dialog, controlId);
    // A null bitmap is sent as well, so the control then shows nothing.
    if (control) SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    return bitmap;
}
