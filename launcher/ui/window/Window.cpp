/*
 * Ties a Window object to its HWND through a window property. Create passes the object as the
 * creation parameter, and Route stores it at WM_NCCREATE; Subclass stores it and then swaps in
 * Route as the window procedure. Every message then goes Route, Dispatch, HandleMessage, and
 * CallDefault when no answer comes. WM_NCDESTROY clears the handle and property, so the object
 * outlives its window.
 */
#include "launcher/ui/window/Window.h"

namespace {

// The object behind a window is found through a window property, so no thunks are needed.
constexpr wchar_t kObjectProperty[] = L"Ivl3.WindowObject";

}  // namespace

Window::~Window() {
    if (window_ == nullptr) return;
    // A taken-over control is handed back to its old procedure, not destroyed; only a window of
    // the object's own is destroyed.
    if (oldProc_ != nullptr)
        Unsubclass();
    else
        Destroy();
}

HWND Window::Create(const WindowCreateArgs& args) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    // A class already registered under the name is used as it is, with its own procedure and
    // settings.
    if (!GetClassInfoExW(instance, args.className, &existing)) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = args.classStyle;
        windowClass.lpfnWndProc = Route;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = args.background;
        windowClass.lpszClassName = args.className;
        if (RegisterClassExW(&windowClass) == 0) return nullptr;
    }
    const RECT& rect = args.rect;
    // this is passed as the creation parameter for Route. Messages before WM_NCCREATE find no
    // object and get DefWindowProcW.
    return CreateWindowExW(args.exStyle, args.className, args.text, args.style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, args.parent,
                           reinterpret_cast<HMENU>(args.id), instance, this);
}

bool Window::Subclass(HWND existing) {
    if (window_ != nullptr || existing == nullptr) return false;
    window_ = existing;
    // The property is set before the procedure is swapped, so the first routed message already
    // finds the object.
    SetPropW(existing, kObjectProperty, this);
    oldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(existing, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Route)));
    // SetWindowLongPtrW returns the previous procedure; null means the swap failed and everything
    // is rolled back.
    if (oldProc_ == nullptr) {
        RemovePropW(existing, kObjectProperty);
        window_ = nullptr;
        return false;
    }
    return true;
}

void Window::Unsubclass() {
    if (window_ == nullptr || oldProc_ == nullptr) return;
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    RemovePropW(window_, kObjectProperty);
    oldProc_ = nullptr;
    window_ = nullptr;
}

bool Window::Destroy() {
    // The handle is not cleared here; that happens when WM_NCDESTROY passes through Dispatch.
    return window_ != nullptr && DestroyWindow(window_) != FALSE;
}

std::optional<LRESULT> Window::HandleMessage(UINT, WPARAM, LPARAM) {
    return std::nullopt;
}

LRESULT Window::CallDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    // A taken-over control falls back to its old procedure, a window of our own to DefWindowProcW.
    if (oldProc_ != nullptr) return CallWindowProcW(oldProc_, window_, message, wParam, lParam);
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK Window::Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = static_cast<Window*>(GetPropW(window, kObjectProperty));
    if (object == nullptr && message == WM_NCCREATE) {
        object = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (object != nullptr) {
            object->window_ = window;
            SetPropW(window, kObjectProperty, object);
        }
    }
    if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return object->Dispatch(message, wParam, lParam);
}

LRESULT Window::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    const std::optional<LRESULT> answer = HandleMessage(message, wParam, lParam);
    const LRESULT result = answer ? *answer : CallDefault(message, wParam, lParam);
    // The cleanup runs after the message has been answered, so the old procedure still receives
    // WM_NCDESTROY.
    if (message == WM_NCDESTROY) {
        // The window is gone: forget it, so that the object may be reused or destroyed safely.
        RemovePropW(window_, kObjectProperty);
        window_ = nullptr;
        oldProc_ = nullptr;
        OnFinalMessage();
    }
    return result;
}
