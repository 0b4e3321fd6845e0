#pragma once
// The launcher's bitmap button: a system button (owner-drawn) whose face is one frame of an image strip,
// frame 0 normal, 1 pushed, 2 hover or focus, 3 disabled, with a text drawn over it in the button's own font.
//
// CTextBitmapButtonImpl holds the state and the pointer, capture, focus and paint mechanics; the handlers the
// launcher changes (pointer move, mouse leave, button up, painting the text) are virtual, and CLauncherButton
// gives them the menu's behaviour. CTextBitmapButton adds creation and the font.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "launcher/ui/FontWrapper.h"
#include "launcher/ui/window/Window.h"

// Extended styles of the bitmap button.
constexpr DWORD kButtonHoverMode = 1;     // the hover frame follows the pointer
constexpr DWORD kButtonAutoSize = 8;      // the window takes the size of one frame when it gets a strip
constexpr DWORD kButtonSharedStrip = 16;  // the strip belongs to someone else: never destroyed by the button

enum ButtonFrame { kFrameNormal = 0, kFramePushed = 1, kFrameHover = 2, kFrameDisabled = 3 };

class CTextBitmapButtonImpl : public Window {
public:
    CTextBitmapButtonImpl() = default;
    ~CTextBitmapButtonImpl() override;  // destroys the strip unless it is shared

    // Takes over an existing push button (for instance one of a dialog template). Set the strip, frames,
    // font and extended style first.
    bool SubclassWindow(HWND button);

    // The strip stays with the caller only with kButtonSharedStrip; otherwise the button destroys it.
    void SetImageList(HIMAGELIST strip) { imageList_ = strip; }
    HIMAGELIST GetImageList() const { return imageList_; }
    // Frame indices for normal, pushed, hover or focus, disabled; -1 means none (frame 0 is drawn instead).
    void SetImages(int normal, int pushed = -1, int hover = -1, int disabled = -1);
    DWORD GetBitmapButtonExtendedStyle() const { return extendedStyle_; }
    void SetBitmapButtonExtendedStyle(DWORD style);

    // The frame the button draws now, from its enabled state and its pressed, pointer and focus bits.
    int CurrentFrame() const;
    bool IsPressed() const { return pressed_; }
    bool IsMouseOver() const { return mouseOver_; }
    bool HasFocusBit() const { return focus_; }
    bool IsHoverNoted() const { return hoverNoted_; }
    bool PlaysClickSound() const { return clickSound_; }
    const FontWrapper* GetFont() const { return font_.get(); }

protected:
    std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The handlers the launcher's buttons replace; each base version is the plain bitmap-button behaviour.
    virtual void OnMouseMove(WPARAM keys, POINT point);
    virtual void OnMouseLeave();
    // True when the button answered the click itself; false lets the system button finish it.
    virtual bool OnLButtonUp(WPARAM keys, POINT point);
    virtual void DrawFace(HDC dc);

    // Makes the window owner-drawn and, with kButtonAutoSize, one frame large.
    void PrepareWindow();
    void Redraw();
    void DrawFrame(HDC dc) const;
    // WM_COMMAND with BN_CLICKED to the parent, as a system button reports a click.
    void NotifyClick();
    bool IsHoverMode() const { return (extendedStyle_ & kButtonHoverMode) != 0; }
    bool HasCapture() const { return Handle() != nullptr && GetCapture() == Handle(); }

    HIMAGELIST imageList_ = nullptr;
    int images_[4] = {-1, -1, -1, -1};
    DWORD extendedStyle_ = kButtonAutoSize;
    bool mouseOver_ = false;
    bool focus_ = false;
    bool pressed_ = false;
    std::unique_ptr<FontWrapper> font_;
    bool hoverNoted_ = false;
    bool clickSound_ = true;
    bool ownsWindow_ = false;  // created here (not taken over): destroyed with the object

private:
    bool OnLButtonDown(POINT point);  // true when answered, as OnLButtonUp
    void Paint(HDC dc);
};

class CTextBitmapButton : public CTextBitmapButtonImpl {
public:
    // A child button with the text as window text and the command as control identifier, style WS_CHILD |
    // WS_TABSTOP (| WS_VISIBLE), frames 0 to 3 of the strip, extended style 0 (set it afterwards). A silent
    // button plays no click sound. Returns the window or nullptr.
    HWND Create(HWND parent, const RECT& rect, UINT command, const wchar_t* text, HIMAGELIST strip, bool silent,
                bool visible);
    // The button keeps its own copy; an earlier copy is deleted.
    void SetFont(const FontWrapper& font);
};
