/*
 * Registers a window class for the given procedure, then creates an overlapped window of it that
 * is never shown; the destructor destroys the window before unregistering the class, since a class
 * that still has windows cannot be unregistered.
 */
#include "tests/support/HiddenTestWindow.h"

HiddenTestWindow::HiddenTestWindow(const wchar_t* className, WNDPROC procedure) : className_(className) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className_.c_str();
    registered_ = RegisterClassExW(&windowClass) != 0;
    window_ = CreateWindowExW(0, className_.c_str(), L"core test window", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                              nullptr, nullptr, instance, nullptr);
}

HiddenTestWindow::~HiddenTestWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (registered_) UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
}
