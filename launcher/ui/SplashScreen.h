#pragma once
// The borderless 640 x 480 picture shown while the game loads; also where announced game processes are
// recorded until the game launch takes them.
#include <windows.h>

#include "launcher/resources/ResourceIds.h"
#include "launcher/ui/ImageWrapper.h"

inline constexpr int kSplashDialogId = IDD_SPLASH;
inline constexpr int kSplashPictureId = IDC_SPLASH_PICTURE;
inline constexpr int kSplashWidth = 640;
inline constexpr int kSplashHeight = 480;

class SplashScreen {
public:
    SplashScreen();  // registers the announcement message
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;
    ~SplashScreen();                         // destroys a window still open
    HWND Create(HWND parent);                // modeless from dialog 122, not shown yet
    HWND Window() const { return window_; }  // null once the window is destroyed
    // The last announcement not yet taken; clears it. False while none with a process id is pending.
    bool TakeAnnouncement(DWORD& processId, DWORD& threadId);
    UINT NotifyMessage() const { return notifyMessage_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise();
    void PlaceInWorkArea();

    HWND window_ = nullptr;
    UINT notifyMessage_ = 0;
    DWORD notifiedProcessId_ = 0;
    DWORD notifiedThreadId_ = 0;
    ImageWrapper picture_;  // the splash picture, kept while the control shows it
};
