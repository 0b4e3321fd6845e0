#include "launcher/ui/LauncherButton.h"

#include "launcher/app/LauncherApp.h"
#include "launcher/ui/MenuSounds.h"

namespace {

constexpr int kTextCapacity = 512;  // at most 511 characters of the window text are drawn

}  // namespace

void CLauncherButton::OnMouseMove(WPARAM keys, POINT point) {
    // While the menu strip slides the buttons move under a still pointer: that is no hover.
    if (TheApp().animating) return;
    if (!hoverNoted_ && GetFocus() != Handle()) {
        hoverNoted_ = true;
        SetFocus(Handle());
        TheMenuSounds().PlayHover();
    }
    CTextBitmapButton::OnMouseMove(keys, point);
}

void CLauncherButton::OnMouseLeave() {
    hoverNoted_ = false;
    SetFocus(nullptr);
    CTextBitmapButton::OnMouseLeave();
}

bool CLauncherButton::OnLButtonUp(WPARAM, POINT) {
    SetFocus(nullptr);
    if (!IsHoverMode()) return false;  // the system button finishes its own click
    if (!HasCapture()) return true;
    if (pressed_) {
        // The click is heard before the command runs (it may open a dialog or end the window).
        if (clickSound_) TheMenuSounds().PlayClick();
        NotifyClick();
    }
    ReleaseCapture();
    return true;
}

void CLauncherButton::DrawFace(HDC dc) {
    DrawFrame(dc);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = nullptr;
    if (font_ != nullptr) {
        oldFont = SelectObject(dc, font_->Font());
        SetTextColor(dc, font_->TextColor());
    }
    wchar_t text[kTextCapacity] = {};
    GetWindowTextW(Handle(), text, kTextCapacity);

    // Wrapped at word boundaries and centred; the whole block is centred vertically, so a text taller than
    // the button starts above its top edge.
    RECT client;
    GetClientRect(Handle(), &client);
    RECT measured = client;
    DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    client.top += ((client.bottom - client.top) - (measured.bottom - measured.top)) / 2;
    DrawTextW(dc, text, -1, &client, DT_WORDBREAK | DT_CENTER);

    if (oldFont != nullptr) SelectObject(dc, oldFont);  // the font copy may be deleted while the DC lives on
    SetBkMode(dc, oldMode);
}
