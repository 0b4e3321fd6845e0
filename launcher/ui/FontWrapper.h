#pragma once
// A font together with the colour its text is drawn in. Every copy creates a font of its own, so each
// button can own one and delete it.
#include <windows.h>

#include <string>

class FontWrapper {
public:
    // Times New Roman, 12 pixels, normal weight, proof quality; black text.
    FontWrapper();
    FontWrapper(const FontWrapper& other);
    FontWrapper& operator=(const FontWrapper& other);
    ~FontWrapper();

    // Recreates the font with another face (at most 31 characters are kept); returns the previous face.
    std::wstring SetFaceName(const wchar_t* faceName);
    void SetTextColor(COLORREF colour) { textColour_ = colour; }

    HFONT Font() const { return font_; }
    COLORREF TextColor() const { return textColour_; }
    const LOGFONTW& LogFont() const { return logFont_; }

private:
    void Recreate();

    HFONT font_ = nullptr;
    LOGFONTW logFont_ = {};
    COLORREF textColour_ = RGB(0, 0, 0);
};
