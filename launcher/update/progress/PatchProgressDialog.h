#pragma once
// The download and application progress window (dialog 133) with the process-wide cancel flag, and the
// connecting window (dialog 100) shown while the patch list is read. Both are modeless, have no parent
// and no message loop of their own: the update step that owns them pumps messages.
#include <windows.h>

#include <cstdint>
#include <string>

#include "launcher/resources/ResourceIds.h"
#include "launcher/ui/window/Dialog.h"
#include "launcher/update/progress/TransferRate.h"

class StringManager;

// Only the initialisation is answered; the close box and everything else get the default handling,
// which leaves the window up until the query ends.
class ConnectingDialog : public Dialog {
public:
    explicit ConnectingDialog(StringManager& texts);  // creates and shows the window
    ~ConnectingDialog() override;                     // destroys it
    HWND Window() const { return Handle(); }

private:
    HBITMAP banner_ = nullptr;  // shown in the picture control, deleted with the window
};

class PatchProgressDialog : public Dialog {
public:
    // texts: the launcher's texts in the player's language, which the window's lines are made from.
    explicit PatchProgressDialog(StringManager& texts) : texts_(texts) {}
    ~PatchProgressDialog() override { Destroy(); }

    bool Create();   // clears the cancel flag, creates and shows the window, records the start time
    void Destroy();  // the window and its banner
    void SetFile(int position, int count, const std::string& name);
    void SetBytes(uint32_t done, uint32_t total);
    // The file line while the download waits to try again: "Connection lost. Retrying in 4 s...".
    void SetRetry(uint32_t seconds);
    void SetStep(int index, int count);
    void SetStepPercent(int percent);
    void HideCancel();
    HWND Window() const { return Handle(); }

    static bool Cancelled();  // set by the Cancel button, cleared by Create

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetTimeText(const std::wstring& text);
    std::wstring Label(const char* label) const;

    StringManager& texts_;

    HBITMAP banner_ = nullptr;
    DWORD startTick_ = 0;
    std::wstring timeText_;  // as shown: the estimate changes once a second, the redraws come more often
    TransferRate rate_;      // the smoothed speed, for the speed shown and the time left
};

// Dialog templates and controls of the two windows.
constexpr int kConnectingDialogId = IDD_CONNECTING;
constexpr int kProgressDialogId = IDD_PROGRESS;
constexpr int kConnectingTextId = IDC_CONNECTING_TEXT;
constexpr int kBannerPictureId = IDC_UPDATE_BANNER;
constexpr int kFileTextId = IDC_PROGRESS_FILE;
constexpr int kProgressBarId = IDC_PROGRESS_BAR;
constexpr int kBytesTextId = IDC_PROGRESS_BYTES;
constexpr int kTimeTextId = IDC_PROGRESS_TIME;
constexpr int kCancelButtonId = IDC_PROGRESS_CANCEL;
