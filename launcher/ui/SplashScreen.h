#pragma once
// The borderless 640 x 480 picture shown while the game loads; also where announced game processes are
// recorded until the game launch takes them.
#include <windows.h>

class SplashScreen {
public:
    SplashScreen();  // registers the announcement message
    ~SplashScreen();
    HWND Create(HWND parent);  // modeless from dialog 122, not shown yet
    HWND Window() const { return window_; }  // null once the window is destroyed
    // The last announcement not yet taken; clears it.
    bool TakeAnnouncement(DWORD& processId, DWORD& threadId);

private:
    HWND window_ = nullptr;
    UINT notifyMessage_ = 0;
    DWORD notifiedProcessId_ = 0;
    DWORD notifiedThreadId_ = 0;
};
