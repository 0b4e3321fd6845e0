// The black panels that carry the menu buttons: real windows nested as in the menu, commands travelling up
// through them, the background they paint.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "launcher/ui/LauncherButton.h"
#include "launcher/ui/Panel.h"
#include "launcher/ui/window/ImageList.h"
#include "tests/support/HiddenTestWindow.h"

namespace {

// One WM_COMMAND as the top window received it, kept so a test can check that both parameters
// arrive unchanged.
struct Received {
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by TopProc, which has no object to write into, and cleared in each SetUp so every test
// sees only its own commands.
std::vector<Received> g_received;

// Records each WM_COMMAND and answers 0. The panel test below expects 1 from the inner panel, so
// the sender gets the panel's answer, not this one.
LRESULT CALLBACK TopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_received.push_back({wParam, lParam});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class PanelTest : public ::testing::Test {
protected:
    // Builds the menu's nesting for each test: top window, then outer panel, then inner panel.
    void SetUp() override {
        g_received.clear();
        ASSERT_NE(top.get(), nullptr);
        // The top window is shown so that the on-screen test has real pixels to read.
        SetWindowPos(top.get(), HWND_TOP, 40, 40, 800, 200, SWP_SHOWWINDOW);
        // The menu's arrangement: an outer panel showing part of a wider inner one.
        ASSERT_NE(outer.Create(top.get(), RECT{73, 36, 728, 71}, L"Outer Panel"), nullptr);
        // The inner panel is 1331 wide, but only its first 655 pixels (728 minus 73) fall inside
        // the outer panel's client area.
        ASSERT_NE(inner.Create(outer.Handle(), RECT{0, 0, 1331, 35}, L"Inner Panel"), nullptr);
    }

    // Declared before the panels, so it is destroyed after them and their windows go first.
    HiddenTestWindow top{L"Ivl3PanelTestTop", TopProc};
    CPanel outer, inner;
};

TEST_F(PanelTest, IsAChildOfClassPanelWithTheGivenTextStyleAndRectangle) {
    wchar_t name[32] = {};
    GetClassNameW(inner.Handle(), name, 32);
    EXPECT_STREQ(name, L"Panel");
    // CS_PARENTDC is a class style, so it is read from the class rather than from the window's
    // style.
    EXPECT_EQ(GetClassLongPtrW(inner.Handle(), GCL_STYLE) & CS_PARENTDC, static_cast<ULONG_PTR>(CS_PARENTDC));
    wchar_t text[32] = {};
    GetWindowTextW(outer.Handle(), text, 32);
    EXPECT_STREQ(text, L"Outer Panel");
    const LONG_PTR style = GetWindowLongPtrW(inner.Handle(), GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    EXPECT_EQ(GetParent(inner.Handle()), outer.Handle());
    EXPECT_EQ(GetDlgCtrlID(inner.Handle()), 0);
    RECT rect;
    GetClientRect(inner.Handle(), &rect);
    EXPECT_EQ(rect.right, 1331);
    EXPECT_EQ(rect.bottom, 35);
}

TEST_F(PanelTest, CommandSentToTheInnerPanelArrivesAtTheTopWindowUnchanged) {
    const WPARAM wParam = MAKEWPARAM(2105, 7);
    const LPARAM lParam = 0x12345678;
    EXPECT_EQ(SendMessageW(inner.Handle(), WM_COMMAND, wParam, lParam), 1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].wParam, wParam);
    EXPECT_EQ(g_received[0].lParam, lParam);
}

TEST_F(PanelTest, ClickOfAButtonOnTheInnerPanelReachesTheTopWindow) {
    ImageList strip = ImageList::FromResource(GetModuleHandleW(nullptr), 123, 122);
    CLauncherButton button;
    // The button sits in the inner panel's second slot, at 133, the menu's button pitch. Its click
    // must pass through both panels to reach the top window.
    HWND window = button.Create(inner.Handle(), RECT{133, 0, 255, 35}, 2101, L"Update", strip.Handle(), true, true);
    ASSERT_NE(window, nullptr);
    button.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonAutoSize | kButtonSharedStrip);
    // A press followed by a release inside the button makes one click, which should give exactly
    // one BN_CLICKED carrying the button's handle.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].wParam, MAKEWPARAM(2101, BN_CLICKED));
    EXPECT_EQ(g_received[0].lParam, reinterpret_cast<LPARAM>(window));
}

TEST_F(PanelTest, ErasesItsWholeClientAreaInBlack) {
    // A white memory bitmap larger than the outer panel: the panel blackens exactly its client area.
    const int width = 700, height = 40;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so bits[y * width + x] is row y counted from the
    // top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int i = 0; i < width * height; ++i) bits[i] = 0xFFFFFF;

    // A nonzero answer means the panel reports the background as erased.
    EXPECT_NE(SendMessageW(outer.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    // GDI may batch drawing, so the flush makes the bits current before they are read.
    GdiFlush();
    int black = 0, other = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The outer panel's client area is 655 by 35 (71 minus 36). Every pixel outside it
            // must still be white.
            const bool inside = x < 655 && y < 35;
            const uint32_t pixel = bits[y * width + x] & 0xFFFFFF;
            if (inside)
                ++(pixel == 0 ? black : other);
            else
                EXPECT_EQ(pixel, 0xFFFFFFu) << x << "," << y;
        }
        // Stops after the first failing row, so a wrong erase reports a few failures, not
        // thousands.
        if (HasFailure()) break;
    }
    // 655 × 35 = 22925 pixels, all of which must be black.
    EXPECT_EQ(black, 655 * 35);
    EXPECT_EQ(other, 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(PanelTest, OnScreenThePanelIsBlack) {
    // Painted for real: the pixels the display shows in the middle of the panel.
    RedrawWindow(top.get(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rect;
    GetWindowRect(inner.Handle(), &rect);
    HDC screen = GetDC(nullptr);
    // 300 pixels in lies within the 655 visible pixels, and 17 is about half of the 35-pixel
    // height.
    const COLORREF middle = GetPixel(screen, rect.left + 300, rect.top + 17);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(middle, RGB(0, 0, 0));
}

TEST_F(PanelTest, DestroyingThePanelObjectDestroysItsWindowAndChildren) {
    HWND innerWindow = inner.Handle();
    HWND outerWindow = outer.Handle();
    auto temporary = std::make_unique<CPanel>();
    ASSERT_NE(temporary->Create(top.get(), RECT{0, 0, 10, 10}, L"x"), nullptr);
    HWND window = temporary->Handle();
    // Resetting the pointer destroys the CPanel object, which must destroy its window too.
    temporary.reset();
    EXPECT_FALSE(IsWindow(window));

    // Destroying the outer window also destroys its child window, the inner panel.
    DestroyWindow(outerWindow);
    EXPECT_FALSE(IsWindow(innerWindow));
    EXPECT_EQ(inner.Handle(), nullptr) << "the object forgets a window destroyed with its parent";
}

}  // namespace
