#pragma once
// A helper of the launcher-core tests: a hidden top-level window of a class registered for the test, as
// another launcher's menu or as the receiver of posted messages.
#include <windows.h>

#include <string>

// The class and its window are both gone at the end.
class HiddenTestWindow {
public:
    HiddenTestWindow(const wchar_t* className, WNDPROC procedure);
    HiddenTestWindow(const HiddenTestWindow&) = delete;
    HiddenTestWindow& operator=(const HiddenTestWindow&) = delete;
    ~HiddenTestWindow();

    HWND get() const { return window_; }

private:
    std::wstring className_;
    bool registered_ = false;
    HWND window_ = nullptr;
};
