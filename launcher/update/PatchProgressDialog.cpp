// The download and application progress window.
#include "launcher/update/PatchProgressDialog.h"

#include <commctrl.h>

#include "launcher/config/TextConversion.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/update/ProgressMath.h"
#include "launcher/update/UpdateWindowLook.h"

namespace {

// Written by the window's Cancel button, read by the download loop; both on the launcher's thread.
bool cancelled = false;

// Cancel is the only command that does anything; every command counts as handled, so the close box
// (which arrives as IDCANCEL) cancels nothing.
INT_PTR CALLBACK ProgressProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    // Returning TRUE lets the system give the default control the focus.
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCancelButtonId) cancelled = true;
        // Every command, including IDCANCEL from the close box, is reported as handled, so none
        // reaches default processing.
        return TRUE;
    default: return FALSE;
    }
}

std::wstring Label(const char* label) {
    // The label is the key of a localized text held by the string manager.
    return TheStringManager().Get(label);
}

}  // namespace

bool PatchProgressDialog::Cancelled() {
    return cancelled;
}

bool PatchProgressDialog::Create() {
    // The flag is cleared before the old window is destroyed; Destroy also lets Create be called
    // again on a shown dialog.
    cancelled = false;
    Destroy();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    // The progress bar class must be registered before the template's progress control is created.
    InitCommonControlsEx(&controls);
    window_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgressDialogId), nullptr,
                                 ProgressProc, 0);
    if (!window_) return false;

    SetUpdateWindowLook(window_, nullptr, 0);
    SetDlgItemTextW(window_, kFileTextId, L"");
    SetDlgItemTextW(window_, kBytesTextId, L"");
    SetDlgItemTextW(window_, kTimeTextId, L"");
    // The dialog owns the banner bitmap; Destroy deletes it.
    banner_ = ShowLauncherBitmap(window_, kBannerPictureId, L"480banner.bmp");
    // Byte progress uses this fixed range; SetStep later replaces it with a range of its own.
    SendDlgItemMessageW(window_, kProgressBarId, PBM_SETRANGE32, 0, kByteProgressRange);

    ShowUpdateWindow(window_);
    // Elapsed time is taken by unsigned subtraction from this tick, so a wrap of the counter
    // between the two readings still gives the right difference.
    startTick_ = GetTickCount();
    return true;
}

void PatchProgressDialog::Destroy() {
    // The window is destroyed before the bitmap that its picture control shows is deleted.
    if (window_) DestroyWindow(window_);
    if (banner_) DeleteObject(banner_);
    window_ = nullptr;
    banner_ = nullptr;
}

void PatchProgressDialog::SetFile(int position, int count, const std::string& name) {
    if (!window_) return;
    // The label's placeholders receive the position and the count, and then ": " and the file name
    // are appended.
    std::wstring text = FormatText(Label("PatchGet:FileCaption").c_str(), {position, count});
    text += L": " + ToWide(name);
    SetDlgItemTextW(window_, kFileTextId, text.c_str());
}

void PatchProgressDialog::SetBytes(uint32_t done, uint32_t total) {
    if (!window_) return;
    const ByteProgress progress = ComputeByteProgress(done, total, GetTickCount() - startTick_);
    // Nothing is redrawn when the computed display would not change.
    if (!progress.changes) return;

    const std::wstring bytes = FormatText(Label("PatchGet:BytesRead").c_str(),
                                          {ToWide(progress.doneKilobytes), ToWide(progress.totalKilobytes)});
    SetDlgItemTextW(window_, kBytesTextId, bytes.c_str());
    if (progress.clearTime) SetDlgItemTextW(window_, kTimeTextId, L"");
    SendDlgItemMessageW(window_, kProgressBarId, PBM_SETPOS, progress.position, 0);
    if (progress.showTime) {
        const std::wstring time =
            FormatText(Label("PatchGet:TimeRemaining").c_str(), {progress.minutes, progress.seconds});
        SetDlgItemTextW(window_, kTimeTextId, time.c_str());
    }
}

void PatchProgressDialog::SetStep(int index, int count) {
    if (!window_) return;
    // Each step covers 100 units: step 2 of 5 sets the range 0..500 and the position 200, and
    // SetStepPercent then moves within that step.
    SendDlgItemMessageW(window_, kProgressBarId, PBM_SETRANGE32, 0, count * 100);
    SendDlgItemMessageW(window_, kProgressBarId, PBM_SETPOS, index * 100, 0);
}

void PatchProgressDialog::SetStepPercent(int percent) {
    if (!window_) return;
    const int current = static_cast<int>(SendDlgItemMessageW(window_, kProgressBarId, PBM_GETPOS, 0, 0));
    const int position = StepPercentPosition(current, percent);
    // The position is sent only when it differs from the current one.
    if (position != current) SendDlgItemMessageW(window_, kProgressBarId, PBM_SETPOS, position, 0);
}

void PatchProgressDialog::HideCancel() {
    if (window_) ShowWindow(GetDlgItem(window_, kCancelButtonId), SW_HIDE);
}
