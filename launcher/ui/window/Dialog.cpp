/*
 * Wraps a resource dialog so that one object receives all its messages through the static Route,
 * which stores the object in DWLP_USER at WM_INITDIALOG and clears it after WM_NCDESTROY. RunModal
 * and CreateModeless set modal_ before the window exists; that flag decides whether End ends or
 * hides the dialog and whether Destroy and the destructor destroy the window. ReflectNotification
 * returns a child's command, notification or draw message to that child as kReflectBase plus the
 * message number.
 */
#include "launcher/ui/window/Dialog.h"

#include "launcher/ui/window/CommonControls.h"

Dialog::~Dialog() {
    if (window_ == nullptr || modal_) return;
    // The owner left the window up: nothing of this object may answer its last messages.
    const HWND window = window_;
    // With DWLP_USER cleared, Route finds no object for WM_DESTROY and WM_NCDESTROY and answers
    // them with FALSE.
    SetWindowLongPtrW(window, DWLP_USER, 0);
    window_ = nullptr;
    DestroyWindow(window);
}

void Dialog::Destroy() {
    if (window_ != nullptr && !modal_) DestroyWindow(window_);
}

INT_PTR Dialog::RunModal(HINSTANCE instance, int templateId, HWND parent) {
    // Set before the window exists, because WM_INITDIALOG may already call End.
    modal_ = true;
    LoadCommonControls();
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), parent, Route, reinterpret_cast<LPARAM>(this));
}

HWND Dialog::CreateModeless(HINSTANCE instance, int templateId, HWND parent) {
    modal_ = false;
    LoadCommonControls();
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), parent, Route, reinterpret_cast<LPARAM>(this));
}

void Dialog::End(INT_PTR result) {
    if (window_ == nullptr) return;
    if (modal_)
        EndDialog(window_, result);
    else
        ShowWindow(window_, SW_HIDE);
}

INT_PTR Dialog::HandleMessage(UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    return FALSE;
}

bool Dialog::ReflectNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND child = nullptr;
    switch (message) {
    case WM_COMMAND: child = reinterpret_cast<HWND>(lParam); break;
    case WM_NOTIFY: child = reinterpret_cast<NMHDR*>(lParam)->hwndFrom; break;
    case WM_DRAWITEM: child = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem; break;
    default: return false;
    }
    // A null child covers menu and accelerator commands, whose lParam is 0.
    if (child == nullptr || child == window_) return false;
    result = SendMessageW(child, kReflectBase + message, wParam, lParam);
    return true;
}

void Dialog::SetMessageResult(LRESULT result) {
    if (window_ != nullptr) SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
}

INT_PTR CALLBACK Dialog::Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object and get FALSE.
    if (object == nullptr && message == WM_INITDIALOG) {
        object = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        object->window_ = window;
    }
    if (object == nullptr) return FALSE;
    const INT_PTR result = object->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        object->window_ = nullptr;
        // The object still sees WM_NCDESTROY itself; after OnFinalMessage, Route uses only the
        // saved result.
        object->OnFinalMessage();
    }
    return result;
}
