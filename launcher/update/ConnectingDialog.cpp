// The window shown while the patch list is read.
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/update/PatchProgressDialog.h"
#include "launcher/update/UpdateWindowLook.h"

namespace {

// Only the initialisation is answered; the close box and everything else get the default handling,
// which leaves the window up until the query ends.
INT_PTR CALLBACK ConnectingProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

ConnectingDialog::ConnectingDialog() {
    window_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kConnectingDialogId), nullptr,
                                 ConnectingProc, 0);
    if (!window_) return;
    SetUpdateWindowLook(window_, "PatchGet:Connecting", kConnectingTextId);
    banner_ = ShowLauncherBitmap(window_, kBannerPictureId, L"480banner.bmp");
    ShowUpdateWindow(window_);
}

ConnectingDialog::~ConnectingDialog() {
    if (window_) DestroyWindow(window_);
    if (banner_) DeleteObject(banner_);
}
