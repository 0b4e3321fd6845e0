// The download and application progress window.
#include "launcher/update/progress/PatchProgressDialog.h"

#include <commctrl.h>

#include "launcher/platform/TextConversion.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/update/progress/ProgressMath.h"
#include "launcher/update/progress/UpdateWindowLook.h"

namespace {

// Written by the window's Cancel button, read by the download loop; both on the launcher's thread.
bool cancelled = false;

}  // namespace

std::wstring PatchProgressDialog::Label(const char* label) const {
    return texts_.Get(label);
}

// Cancel is the only command that does anything; every command counts as handled, so the close box
// (which arrives as IDCANCEL) cancels nothing.
INT_PTR PatchProgressDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COMMAND) return Dialog::HandleMessage(message, wParam, lParam);
    if (LOWORD(wParam) == kCancelButtonId) cancelled = true;
    return TRUE;
}

bool PatchProgressDialog::Cancelled() {
    return cancelled;
}

bool PatchProgressDialog::Create() {
    cancelled = false;
    Destroy();
    const HWND window = CreateModeless(GetModuleHandleW(nullptr), kProgressDialogId, nullptr);
    if (!window) return false;

    SetUpdateWindowLook(window, texts_, nullptr, 0);
    SetDlgItemTextW(window, kFileTextId, L"");
    SetDlgItemTextW(window, kBytesTextId, L"");
    SetDlgItemTextW(window, kTimeTextId, L"");
    timeText_.clear();
    rate_ = TransferRate();
    banner_ = ShowLauncherBitmap(window, kBannerPictureId, L"480banner.bmp");
    SendDlgItemMessageW(window, kProgressBarId, PBM_SETRANGE32, 0, kByteProgressRange);

    ShowUpdateWindow(window);
    startTick_ = GetTickCount();
    return true;
}

void PatchProgressDialog::Destroy() {
    Dialog::Destroy();
    if (banner_) DeleteObject(banner_);
    banner_ = nullptr;
}

void PatchProgressDialog::SetFile(int position, int count, const std::string& name) {
    if (!Handle()) return;
    std::wstring text = FormatText(Label(label::kPatchGetFileCaption).c_str(), {position, count});
    text += L": " + ToWide(name);
    SetDlgItemTextW(Handle(), kFileTextId, text.c_str());
}

void PatchProgressDialog::SetBytes(uint32_t done, uint32_t total) {
    if (!Handle()) return;
    const DWORD now = GetTickCount();
    const ByteProgress progress = ComputeByteProgress(done, total, now - startTick_);
    if (!progress.changes) return;
    rate_.Sample(done, now);

    std::wstring bytes = FormatText(Label(label::kPatchGetBytesRead).c_str(),
                                    {ToWide(progress.doneKilobytes), ToWide(progress.totalKilobytes)});
    if (rate_.Known()) {
        const double perSecond = rate_.BytesPerSecond();
        const uint32_t shown = perSecond >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(perSecond);
        bytes += L" - " + FormatText(Label(label::kPatchGetSpeed).c_str(), {ToWide(KilobyteText(shown))});
    }
    SetDlgItemTextW(Handle(), kBytesTextId, bytes.c_str());
    if (progress.clearTime) SetTimeText(L"");
    SendDlgItemMessageW(Handle(), kProgressBarId, PBM_SETPOS, progress.position, 0);
    if (progress.showTime) {
        // The smoothed speed, once known, says more than the average since the window opened: that one
        // counts the bytes a resumed download kept and the waits before its retries.
        uint32_t minutes = progress.minutes;
        uint32_t seconds = progress.seconds;
        const uint32_t left = rate_.SecondsLeft(done, total);
        if (left != 0xFFFFFFFFu) {
            minutes = left / 60;
            seconds = left % 60;
        }
        SetTimeText(FormatText(Label(label::kPatchGetTimeRemaining).c_str(), {minutes, seconds}));
    }
}

void PatchProgressDialog::SetRetry(uint32_t seconds) {
    if (!Handle()) return;
    const std::wstring text = FormatText(Label(label::kPatchGetRetryingIn).c_str(), {seconds});
    SetDlgItemTextW(Handle(), kFileTextId, text.c_str());
}

void PatchProgressDialog::SetTimeText(const std::wstring& text) {
    if (text == timeText_) return;
    timeText_ = text;
    SetDlgItemTextW(Handle(), kTimeTextId, text.c_str());
}

void PatchProgressDialog::SetStep(int index, int count) {
    if (!Handle()) return;
    SendDlgItemMessageW(Handle(), kProgressBarId, PBM_SETRANGE32, 0, count * 100);
    SendDlgItemMessageW(Handle(), kProgressBarId, PBM_SETPOS, index * 100, 0);
}

void PatchProgressDialog::SetStepPercent(int percent) {
    if (!Handle()) return;
    const int current = static_cast<int>(SendDlgItemMessageW(Handle(), kProgressBarId, PBM_GETPOS, 0, 0));
    const int position = StepPercentPosition(current, percent);
    if (position != current) SendDlgItemMessageW(Handle(), kProgressBarId, PBM_SETPOS, position, 0);
}

void PatchProgressDialog::HideCancel() {
    if (Handle()) ShowWindow(GetDlgItem(Handle(), kCancelButtonId), SW_HIDE);
}
