#pragma once
// Our small window layer: a window of our own or an existing control taken over (subclassed), with every
// message going through one virtual function.
#include <windows.h>

#include <optional>

// What a window of our own is created with; the class is registered on first use of its name.
struct WindowCreateArgs {
    const wchar_t* className = nullptr;
    HWND parent = nullptr;
    RECT rect = {};
    const wchar_t* text = L"";
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;              // the control id of a child window
    HBRUSH background = nullptr;  // the class brush
    UINT classStyle = 0;
};

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Registers the class once per name (its procedure routes to the object) and creates the window.
    HWND Create(const WindowCreateArgs& args);
    // Takes over an existing window: its messages reach HandleMessage first, the rest go to its old procedure.
    bool Subclass(HWND existing);
    void Unsubclass();
    HWND Handle() const { return window_; }
    bool Destroy();

protected:
    // The answer to a message this window handles itself; no value lets the default procedure (or, for a
    // subclassed window, its old one) answer. The base answers nothing.
    virtual std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY; the handle is already cleared.
    virtual void OnFinalMessage() {}

private:
    static LRESULT CALLBACK Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC oldProc_ = nullptr;  // set while subclassing
};
