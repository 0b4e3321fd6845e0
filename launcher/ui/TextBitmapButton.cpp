/*
 * Gives an owner-drawn system button a face taken from one frame of an image list, chosen from its
 * enabled, pressed, pointer and focus state. HandleMessage is the single entry point: pointer,
 * capture, focus, keyboard and paint messages update the pressed_, mouseOver_ and focus_ bits and
 * repaint, and a returned value means the message is answered here while std::nullopt leaves it to
 * the system button. In hover mode the button tracks its own clicks through capture and sends
 * BN_CLICKED itself; otherwise the system button finishes the click. Create builds a window and
 * hands it to SubclassWindow, which takes over any button and runs PrepareWindow.
 */
#include "launcher/ui/TextBitmapButton.h"

namespace {

POINT PointFrom(LPARAM lParam) {
    // Going through short keeps the sign of points left of or above the client area, which arrive
    // while the button holds capture: x = -5 arrives as 0xFFFB and becomes -5, not 65531.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Messages the button only sometimes takes over: answered with 0 when taken, else left to the system button.
std::optional<LRESULT> AnsweredIf(bool taken) {
    if (!taken) return std::nullopt;
    return 0;
}

}  // namespace

CTextBitmapButtonImpl::~CTextBitmapButtonImpl() {
    // Only a window this object created is destroyed; a taken-over dialog control is left to its
    // dialog.
    if (ownsWindow_ && Handle() != nullptr) DestroyWindow(Handle());
    if (imageList_ != nullptr && (extendedStyle_ & kButtonSharedStrip) == 0) ImageList_Destroy(imageList_);
}

bool CTextBitmapButtonImpl::SubclassWindow(HWND button) {
    if (!Subclass(button)) return false;
    PrepareWindow();
    return true;
}

void CTextBitmapButtonImpl::SetImages(int normal, int pushed, int hover, int disabled) {
    images_[kFrameNormal] = normal;
    images_[kFramePushed] = pushed;
    images_[kFrameHover] = hover;
    images_[kFrameDisabled] = disabled;
}

void CTextBitmapButtonImpl::SetBitmapButtonExtendedStyle(DWORD style) {
    extendedStyle_ = style;
}

int CTextBitmapButtonImpl::CurrentFrame() const {
    // Disabled wins over pressed, pressed over hover; outside hover mode the hover frame shows
    // keyboard focus instead of the pointer.
    int state = kFrameNormal;
    if (Handle() != nullptr && !IsWindowEnabled(Handle()))
        state = kFrameDisabled;
    else if (pressed_)
        state = kFramePushed;
    else if (IsHoverMode() ? mouseOver_ : focus_)
        state = kFrameHover;
    const int image = images_[state];
    // An unset slot falls back to the normal frame: after SetImages(0), a disabled button finds
    // images_[3] = -1 and draws frame 0; if the normal slot is -1 too, DrawFrame draws nothing.
    return image != -1 ? image : images_[kFrameNormal];
}

void CTextBitmapButtonImpl::PrepareWindow() {
    // The system button keeps its keyboard and dialog manners; its face is ours.
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    // With BS_OWNERDRAW in place of the type bits the system button stops painting its face but
    // keeps focus and default-button handling.
    SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    int width = 0, height = 0;
    if ((extendedStyle_ & kButtonAutoSize) != 0 && imageList_ != nullptr &&
        ImageList_GetIconSize(imageList_, &width, &height)) {
        RECT frame{0, 0, width, height};
        // AdjustWindowRectEx adds whatever border the styles give, so the client area is exactly
        // one frame: a 120 x 40 frame with no border gives a 120 x 40 window.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
        SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CTextBitmapButtonImpl::Redraw() {
    InvalidateRect(Handle(), nullptr, TRUE);
    // UpdateWindow paints at once, so a state change shows before the next message is handled; the
    // erase asked for is answered with 1 in HandleMessage.
    UpdateWindow(Handle());
}

void CTextBitmapButtonImpl::DrawFrame(HDC dc) const {
    const int image = CurrentFrame();
    if (imageList_ != nullptr && image >= 0) ImageList_Draw(imageList_, image, dc, 0, 0, ILD_NORMAL);
}

void CTextBitmapButtonImpl::DrawFace(HDC dc) {
    DrawFrame(dc);
}

void CTextBitmapButtonImpl::Paint(HDC dc) {
    if (dc != nullptr) DrawFace(dc);
}

bool CTextBitmapButtonImpl::OnLButtonDown(POINT) {
    // A disabled button takes no part in clicks, even when a message reaches it directly.
    if (!IsWindowEnabled(Handle())) return true;
    SetCapture(Handle());
    // pressed_ is only set while capture is really held, because only the capture messages clear
    // it again.
    if (HasCapture()) {
        pressed_ = true;
        Redraw();
    }
    // Outside hover mode the system button also tracks the click and sends its own notification.
    return IsHoverMode();
}

void CTextBitmapButtonImpl::OnMouseMove(WPARAM, POINT point) {
    if (HasCapture()) {
        // Dragging with the button held: pushed while over the button, plain once dragged off it.
        RECT window;
        GetWindowRect(Handle(), &window);
        // GetWindowRect answers in screen coordinates, so the client point is converted before the
        // test.
        ClientToScreen(Handle(), &point);
        const bool inside = PtInRect(&window, point) != FALSE;
        if (inside != pressed_ || inside != mouseOver_) {
            pressed_ = inside;
            mouseOver_ = inside;
            Redraw();
        }
        return;
    }
    // TME_LEAVE delivers one WM_MOUSELEAVE and then stops; mouseOver_ being false marks the next
    // entering move, which arms it again.
    if (!mouseOver_) {
        mouseOver_ = true;
        Redraw();
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = Handle();
        TrackMouseEvent(&track);
    }
}

void CTextBitmapButtonImpl::OnMouseLeave() {
    if (mouseOver_) {
        mouseOver_ = false;
        Redraw();
    }
}

bool CTextBitmapButtonImpl::OnLButtonUp(WPARAM, POINT) {
    if (!IsHoverMode()) return false;  // the system button finishes its own click
    if (!HasCapture()) return true;
    // pressed_ is true only if the last move left the pointer over the button, so releasing
    // elsewhere sends no click.
    if (pressed_) NotifyClick();
    // BN_CLICKED is sent first; releasing capture then brings WM_CAPTURECHANGED, which clears
    // pressed_ and redraws.
    ReleaseCapture();
    return true;
}

void CTextBitmapButtonImpl::NotifyClick() {
    const HWND self = Handle();
    // SendMessageW is synchronous, so the parent handles the command before the button releases
    // capture.
    SendMessageW(GetParent(self), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(self), BN_CLICKED),
                 reinterpret_cast<LPARAM>(self));
}

std::optional<LRESULT> CTextBitmapButtonImpl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    // A quick second click can arrive as a double click instead of a second button-down; it is
    // pressed the same way.
    case WM_LBUTTONDBLCLK: return AnsweredIf(OnLButtonDown(PointFrom(lParam)));
    case WM_MOUSEMOVE: OnMouseMove(wParam, PointFrom(lParam)); return AnsweredIf(IsHoverMode());
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_LBUTTONUP: return AnsweredIf(OnLButtonUp(wParam, PointFrom(lParam)));
    case WM_CAPTURECHANGED:
        if (pressed_) {
            pressed_ = false;
            Redraw();
        }
        // Outside hover mode the system button also sees the capture change and drops its own
        // pushed state.
        return AnsweredIf(IsHoverMode());
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focus_ = message == WM_SETFOCUS;
        Redraw();
        return 0;
    case WM_ENABLE: Redraw(); return 0;
    case WM_SETTEXT: {
        // The default handler stores the text first, so the redraw already shows it.
        const LRESULT result = CallDefault(message, wParam, lParam);
        Redraw();
        return result;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // The space key would push a hover button without the pointer: it is ignored in hover mode.
        return AnsweredIf(IsHoverMode() && wParam == VK_SPACE);
    case WM_ERASEBKGND: return 1;  // the frame covers the face; its black (masked) parts keep what is behind
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc);
        EndPaint(Handle(), &paint);
        return 0;
    }
    // wParam carries the device context to paint into, with no BeginPaint.
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam)); return 0;
    default: return std::nullopt;
    }
}

HWND CTextBitmapButton::Create(HWND parent, const RECT& rect, UINT command, const wchar_t* text, HIMAGELIST strip,
                               bool silent, bool visible) {
    const DWORD style = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW | (visible ? WS_VISIBLE : 0);
    HWND button =
        CreateWindowExW(0, L"Button", text != nullptr ? text : L"", style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(command)),
                        GetModuleHandleW(nullptr), nullptr);
    if (button == nullptr) return nullptr;
    if (silent) clickSound_ = false;
    // With extended style 0 there is no kButtonAutoSize, so PrepareWindow leaves the window at the
    // size of rect.
    extendedStyle_ = 0;
    imageList_ = strip;
    SetImages(kFrameNormal, kFramePushed, kFrameHover, kFrameDisabled);
    if (!SubclassWindow(button)) {
        DestroyWindow(button);
        return nullptr;
    }
    // Set only once the takeover succeeded; a failed one has already destroyed its window above.
    ownsWindow_ = true;
    return button;
}

void CTextBitmapButton::SetFont(const FontWrapper& font) {
    // The unique_ptr deletes any earlier copy as the new one takes its place.
    font_ = std::make_unique<FontWrapper>(font);
}
