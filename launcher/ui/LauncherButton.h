#pragma once
// Every button the launcher shows: it takes the keyboard focus and plays the hover sound when the pointer
// first moves over it, gives the focus up when the pointer leaves, sends its command (after the click sound)
// when released over itself, and draws its text centred and wrapped over the frame. While the menu strip
// slides (TheApp().animating) pointer moves are ignored.
#include "launcher/ui/TextBitmapButton.h"

class CLauncherButton : public CTextBitmapButton {
protected:
    void OnMouseMove(WPARAM keys, POINT point) override;
    void OnMouseLeave() override;
    bool OnLButtonUp(WPARAM keys, POINT point) override;
    void DrawFace(HDC dc) override;
};
