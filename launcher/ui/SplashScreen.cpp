#include "launcher/ui/SplashScreen.h"

#include "base/GameInterface.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/ui/window/CommonControls.h"
#include "launcher/ui/window/Placement.h"
#include "launcher/resources/TextLabels.h"

SplashScreen::SplashScreen() : notifyMessage_(RegisterWindowMessageW(kProcessAnnouncementMessage)) {}

SplashScreen::~SplashScreen() {
    if (window_) DestroyWindow(window_);
}

HWND SplashScreen::Create(HWND parent) {
    if (window_) return window_;
    LoadCommonControls();
    // The dialog belongs to the program's own module; the window handle is recorded at initialisation.
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSplashDialogId), parent, &DialogProc,
                       reinterpret_cast<LPARAM>(this));
    return window_;
}

bool SplashScreen::TakeAnnouncement(DWORD& processId, DWORD& threadId) {
    if (notifiedProcessId_ == 0) return false;
    processId = notifiedProcessId_;
    threadId = notifiedThreadId_;
    notifiedProcessId_ = 0;
    return true;
}

INT_PTR CALLBACK SplashScreen::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<SplashScreen*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->Initialise();
        return TRUE;
    }
    // Messages before the initialisation (the font) have no object yet.
    auto* self = reinterpret_cast<SplashScreen*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        self->window_ = nullptr;
        self->picture_.Destroy();  // the picture control is gone, nothing shows the bitmap any more
        return FALSE;
    }
    return self->HandleMessage(message, wParam, lParam);
}

INT_PTR SplashScreen::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == notifyMessage_ && notifyMessage_ != 0) {
        // A later announcement replaces one that the game launch has not taken yet.
        notifiedProcessId_ = static_cast<DWORD>(wParam);
        notifiedThreadId_ = static_cast<DWORD>(lParam);
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    if (message == WM_CLOSE) {
        // Ending a modeless dialog only hides it; the game launch still destroys the window.
        ShowWindow(window_, SW_HIDE);
        return TRUE;
    }
    return FALSE;
}

void SplashScreen::Initialise() {
    // The template's dialog units give some size on this system; the picture needs 640 x 480 pixels.
    RECT frame = {};
    GetWindowRect(window_, &frame);
    MoveWindow(window_, frame.left, frame.top, kSplashWidth, kSplashHeight, TRUE);
    PlaceInWorkArea();
    SetWindowTextW(window_, TheStringManager().Get(label::kLauncherCaption));
    picture_.Attach(ShowLauncherBitmap(window_, kSplashPictureId, L"splash.bmp"));
}

// Centred over a visible, not minimised owner, else in the work area; never outside the work area.
void SplashScreen::PlaceInWorkArea() {
    CentreInWorkArea(window_, GetWindow(window_, GW_OWNER));
}
