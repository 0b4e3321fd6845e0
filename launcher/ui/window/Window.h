#pragma once
// Our small window layer: a window of our own or an existing control taken over (subclassed), with every
// message going through one virtual function.
#include <windows.h>

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Registers the class once per name (its procedure routes to the object) and creates the window.
    HWND Create(const wchar_t* className, HWND parent, const RECT& rect, const wchar_t* text, DWORD style,
                DWORD exStyle = 0, UINT_PTR id = 0, HBRUSH background = nullptr, UINT classStyle = 0);
    // Takes over an existing window: its messages reach HandleMessage first, the rest go to its old procedure.
    bool Subclass(HWND existing);
    void Unsubclass();
    HWND Handle() const { return window_; }
    bool Destroy();

protected:
    // Set handled = false (the default) to let the default procedure (or the old one) answer.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY; the handle is already cleared.
    virtual void OnFinalMessage() {}

private:
    static LRESULT CALLBACK Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC oldProc_ = nullptr;  // set while subclassing
};
