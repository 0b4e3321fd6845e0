#pragma once
// The download and application progress window (dialog 133) with the process-wide cancel flag, and the
// connecting window (dialog 100) shown while the patch list is read. Both are modeless, have no parent
// and no message loop of their own: the update step that owns them pumps messages.
#include <windows.h>

#include <cstdint>
#include <string>

class ConnectingDialog {
public:
    ConnectingDialog();  // creates and shows the window
    ConnectingDialog(const ConnectingDialog&) = delete;
    ConnectingDialog& operator=(const ConnectingDialog&) = delete;
    ~ConnectingDialog();  // destroys it
    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
    HBITMAP banner_ = nullptr;  // shown in the picture control, deleted with the window
};

class PatchProgressDialog {
public:
    PatchProgressDialog() = default;
    PatchProgressDialog(const PatchProgressDialog&) = delete;
    PatchProgressDialog& operator=(const PatchProgressDialog&) = delete;
    ~PatchProgressDialog() { Destroy(); }

    bool Create();  // clears the cancel flag, creates and shows the window, records the start time
    void Destroy();
    void SetFile(int position, int count, const std::string& name);
    void SetBytes(uint32_t done, uint32_t total);
    void SetStep(int index, int count);
    void SetStepPercent(int percent);
    void HideCancel();
    HWND Window() const { return window_; }

    static bool Cancelled();  // set by the Cancel button, cleared by Create

private:
    HWND window_ = nullptr;
    HBITMAP banner_ = nullptr;
    DWORD startTick_ = 0;
};

// Dialog templates and controls of the two windows.
constexpr int kConnectingDialogId = 100;
constexpr int kProgressDialogId = 133;
constexpr int kConnectingTextId = 1011;
constexpr int kBannerPictureId = 1013;
constexpr int kFileTextId = 1007;
constexpr int kProgressBarId = 1005;
constexpr int kBytesTextId = 1002;
constexpr int kTimeTextId = 1001;
constexpr int kCancelButtonId = 1004;
