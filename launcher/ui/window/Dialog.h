#pragma once
// A dialog from the program's resources, modal or modeless, with every message going through one virtual
// function. Commands and notifications that child controls send may be reflected back to them.
//
// A modeless dialog is destroyed by whoever created it, with Destroy(), while the object is whole: its
// WM_DESTROY then reaches the derived class with every member still there. A class that creates its own
// window destroys it in its own destructor. Should a window outlive that, the base destructor unhooks the
// object before it destroys the window, so no message ever reaches a half-destroyed object.
#include <windows.h>

class Dialog {
public:
    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog();

    INT_PTR RunModal(HINSTANCE instance, int templateId, HWND parent);
    HWND CreateModeless(HINSTANCE instance, int templateId, HWND parent);
    HWND Handle() const { return window_; }
    // Modal: ends the dialog with the result. Modeless: hides it (the owner destroys it).
    void End(INT_PTR result);
    // Modeless: destroys the window now. Modal dialogs end through End.
    void Destroy();
    bool IsModal() const { return modal_; }

protected:
    // Return value goes to the dialog manager (TRUE = handled); set result for messages that need one.
    virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog() { return TRUE; }
    // Sends WM_COMMAND / WM_NOTIFY / WM_DRAWITEM back to the child control that sent it as
    // (WM_APP_REFLECT + message); true when the child handled it.
    bool ReflectNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void SetMessageResult(LRESULT result);
    virtual void OnFinalMessage() {}

private:
    static INT_PTR CALLBACK Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    bool modal_ = false;
};

// Reflected messages arrive at the child as this base plus the original message number.
inline constexpr UINT kReflectBase = WM_APP + 0x1C00;
