// The window shown while the patch list is read.
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/progress/UpdateWindowLook.h"
#include "launcher/resources/TextLabels.h"

ConnectingDialog::ConnectingDialog(StringManager& texts) {
    const HWND window = CreateModeless(GetModuleHandleW(nullptr), kConnectingDialogId, nullptr);
    if (!window) return;
    SetUpdateWindowLook(window, texts, label::kPatchGetConnecting, kConnectingTextId);
    banner_ = ShowLauncherBitmap(window, kBannerPictureId, L"480banner.bmp");
    ShowUpdateWindow(window);
}

ConnectingDialog::~ConnectingDialog() {
    Dialog::Destroy();
    if (banner_) DeleteObject(banner_);
}
