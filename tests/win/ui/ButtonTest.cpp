// The menu's bitmap buttons, image strips, fonts and sounds, in-process: a real parent window with real
// buttons on it, driven by the messages the system sends them, their faces rendered into memory bitmaps.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/ui/FontWrapper.h"
#include "launcher/ui/LauncherButton.h"
#include "launcher/ui/MenuSounds.h"
#include "launcher/ui/window/ImageList.h"
#include "tests/support/HiddenTestWindow.h"
#include "tests/support/TempFolder.h"

namespace {

// Resource ids of the menu strip and the two arrow strips in the test executable. Each strip holds
// four frames of the given width side by side, all kStripHeight pixels high.
constexpr int kMenuStrip = 123, kLeftStrip = 124, kRightStrip = 125;
constexpr int kFrameWidth = 122, kArrowWidth = 35, kStripHeight = 35;
// Menu buttons get kCommand plus their index as control id, so button 2 sends 2102.
constexpr UINT kCommand = 2100;
const COLORREF kBackdrop = RGB(0, 0, 255);  // never a strip colour: shows where the strip left pixels alone

// With a null name GetModuleHandleW returns the executable itself, so strips and sounds come from
// the test program's own resources.
HINSTANCE Module() {
    return GetModuleHandleW(nullptr);
}

// What reached the parent window: each WM_COMMAND, with the sound the menu had started by then.
struct ReceivedCommand {
    WPARAM wParam;
    LPARAM lParam;
    int lastSound;
};
// Cleared in SetUp so that each test sees only the commands its own buttons sent.
std::vector<ReceivedCommand> g_commands;

// Records every WM_COMMAND and handles it without default processing. Taking LastSound at that
// moment shows whether the click sound had already started before the command arrived.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_commands.push_back({wParam, lParam, TheMenuSounds().LastSound()});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A 32-bit memory bitmap selected into a DC, filled with one colour, read back pixel by pixel.
class Canvas {
public:
    // The DIB is 32-bit and top-down, so row y starts at bits_[y * width]. Pixels are stored as
    // 0x00RRGGBB while COLORREF is 0x00BBGGRR, so the fill is reordered. For example, RGB(0, 0,
    // 255) is stored as 0x000000FF.
    Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // The DC's original bitmap is kept in old_ so the destructor can select it back before
        // deleting bitmap_.
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < width * height; ++i)
            bits_[i] = GetRValue(fill) << 16 | GetGValue(fill) << 8 | GetBValue(fill);
    }
    // Copying is deleted because two copies would release the same DC and bitmap.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // GdiFlush makes queued GDI drawing reach the bitmap memory before it is read. There is no
    // bounds check, so x must lie in [0, width) and y in [0, height).
    COLORREF Pixel(int x, int y) const {
        GdiFlush();
        const uint32_t value = bits_[y * width_ + x];
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// The pixel one strip frame has at (x, y) when drawn with its mask over the backdrop.
COLORREF StripPixel(HIMAGELIST strip, int frame, int x, int y) {
    int width = 0, height = 0;
    ImageList_GetIconSize(strip, &width, &height);
    Canvas canvas(width, height, kBackdrop);
    ImageList_Draw(strip, frame, canvas.dc(), 0, 0, ILD_NORMAL);
    return canvas.Pixel(x, y);
}

// The coordinates go through short so that negative values survive in the 16-bit halves of the
// LPARAM. For example, y = -20 becomes 0xFFEC, which the button reads back as -20.
LPARAM ClientPoint(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

class ButtonTest : public ::testing::Test {
protected:
    // Resets the shared state every test touches: the received commands, the app's animating flag
    // and the hover sound throttle. The parent is shown and brought to the front so that focus,
    // capture and real input reach its buttons, and one menu strip is loaded for all buttons of
    // the test.
    void SetUp() override {
        g_commands.clear();
        TheApp().animating = false;
        TheMenuSounds().ResetHover();
        ASSERT_NE(parent.get(), nullptr);
        SetWindowPos(parent.get(), HWND_TOP, 50, 50, 700, 300, SWP_SHOWWINDOW);
        SetForegroundWindow(parent.get());
        strip = ImageList::FromResource(Module(), kMenuStrip, kFrameWidth);
        ASSERT_FALSE(strip.IsNull());
    }
    // Releasing capture and parking the cursor in the screen corner keeps a button of one test
    // from still holding the pointer or hover in the next.
    void TearDown() override {
        TheApp().animating = false;
        if (GetCapture() != nullptr) ReleaseCapture();
        SetCursorPos(0, 0);
    }

    // A menu button as the main window makes them: shared strip, hover mode, sized to a frame.
    HWND MakeMenuButton(CLauncherButton& button, int index, const wchar_t* text = L"", bool silent = false) {
        // Buttons sit 133 pixels apart. Index 1, for example, gets x from 143 to 265 and y from 20
        // to 55, exactly one 122 by 35 frame.
        const RECT rect{10 + 133 * index, 20, 10 + 133 * index + kFrameWidth, 20 + kStripHeight};
        // The last two arguments of Create control the click sound and visibility. The create test
        // shows that true, false gives a silent, hidden button.
        HWND window = button.Create(parent.get(), rect, kCommand + index, text, strip.Handle(), silent, true);
        button.SetFont(font);
        // The strip is marked as shared so that destroying a button leaves the fixture's strip
        // alive.
        button.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonAutoSize | kButtonSharedStrip);
        return window;
    }

    // Moves the real system cursor to the centre of the button in screen coordinates, so it agrees
    // with the mouse messages the tests then send.
    void PointAt(HWND button) {
        RECT rect;
        GetWindowRect(button, &rect);
        SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

public:  // the pointer's messages, also for the cases of the tables below
    // These helpers are public and static so that the lambdas in the parameter tables below, which
    // are not members, can call them. Down always presses at (60, 17), the middle of a menu frame.
    static void MoveTo(HWND button, int x, int y) { SendMessageW(button, WM_MOUSEMOVE, 0, ClientPoint(x, y)); }
    static void Down(HWND button) { SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(60, 17)); }
    static void Up(HWND button, int x, int y) { SendMessageW(button, WM_LBUTTONUP, 0, ClientPoint(x, y)); }

protected:
    // The face the button paints now, sampled on the top border and in the middle of the field.
    static COLORREF FacePixel(HWND button, int x, int y) {
        Canvas canvas(kFrameWidth, kStripHeight, kBackdrop);
        SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        return canvas.Pixel(x, y);
    }

    // Its window procedure is ParentProc, so every command from the child buttons lands in
    // g_commands.
    HiddenTestWindow parent{L"Ivl3ButtonTestParent", ParentProc};
    ImageList strip;
    FontWrapper font;
};

// ---- Image strips ----

struct StripCase {
    const char* name;
    int resource;
    int frameWidth;
};

class ResourceStrip : public ::testing::TestWithParam<StripCase> {};

// The strip is checked as stored and as loaded. For the menu strip this means a 488 by 35 bitmap
// at 24 bits, cut into four frames of 122 by 35.
TEST_P(ResourceStrip, Is24BitsFourFramesOfTheStatedSize) {
    const StripCase& c = GetParam();
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(Module(), MAKEINTRESOURCEW(c.resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    DeleteObject(bitmap);
    EXPECT_EQ(info.bmWidth, 4 * c.frameWidth);
    EXPECT_EQ(info.bmHeight, kStripHeight);
    EXPECT_EQ(info.bmBitsPixel, 24);

    ImageList list = ImageList::FromResource(Module(), c.resource, c.frameWidth);
    ASSERT_FALSE(list.IsNull());
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.FrameSize().cx, c.frameWidth);
    EXPECT_EQ(list.FrameSize().cy, kStripHeight);
}

// Checks the mask of each frame. For the menu strip, the corner (0, 0) and the point (28, 17)
// inside the black field must show the backdrop, while the top border at (61, 3) must be opaque.
TEST_P(ResourceStrip, BlackFieldIsTransparentAndTheBorderGlowsInEachFramesColour) {
    const StripCase& c = GetParam();
    ImageList list = ImageList::FromResource(Module(), c.resource, c.frameWidth);
    ASSERT_FALSE(list.IsNull());
    const int middle = c.frameWidth / 2;
    // The top border line runs through row 3, the black field's corner and edges are masked.
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(StripPixel(list.Handle(), frame, 0, 0), kBackdrop);
        EXPECT_EQ(StripPixel(list.Handle(), frame, c.frameWidth / 4 - 2, kStripHeight / 2), kBackdrop);
        EXPECT_NE(StripPixel(list.Handle(), frame, middle, 3), kBackdrop);
    }
    const COLORREF normal = StripPixel(list.Handle(), 0, middle, 3);
    const COLORREF pushed = StripPixel(list.Handle(), 1, middle, 3);
    const COLORREF hover = StripPixel(list.Handle(), 2, middle, 3);
    const COLORREF disabled = StripPixel(list.Handle(), 3, middle, 3);
    // Colours are checked as channel ranges, not exact values. Frame 0 is normal, 1 pushed, 2
    // hover and 3 disabled.
    EXPECT_TRUE(GetRValue(normal) > 200 && GetGValue(normal) < 130 && GetBValue(normal) < 80);   // orange-red
    EXPECT_TRUE(GetRValue(pushed) > 200 && GetGValue(pushed) > 180 && GetBValue(pushed) < 100);  // yellow
    // Row 1 of the pushed frame is sampled separately from row 3 to find the red line around the
    // yellow border.
    const COLORREF outline = StripPixel(list.Handle(), 1, middle, 1);
    EXPECT_TRUE(GetRValue(outline) > 180 && GetGValue(outline) < 80);  // with a red outline
    EXPECT_TRUE(GetGValue(hover) > 200 && GetRValue(hover) < 120);     // green
    EXPECT_TRUE(GetRValue(disabled) == GetGValue(disabled) && GetGValue(disabled) == GetBValue(disabled) &&
                GetRValue(disabled) > 100);  // grey
}

// The name generator makes the test names read Menu, Left and Right instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Strips, ResourceStrip,
                         ::testing::Values(StripCase{"Menu", kMenuStrip, kFrameWidth},
                                           StripCase{"Left", kLeftStrip, kArrowWidth},
                                           StripCase{"Right", kRightStrip, kArrowWidth}),
                         [](const auto& info) { return std::string(info.param.name); });

// Columns 14 and 20 lie three pixels to either side of the centre column 17 of a 35-wide frame,
// both on the middle row 17.
TEST(ArrowStrips, ChevronsPointLeftAndRight) {
    ImageList left = ImageList::FromResource(Module(), kLeftStrip, kArrowWidth);
    ImageList right = ImageList::FromResource(Module(), kRightStrip, kArrowWidth);
    ASSERT_FALSE(left.IsNull());
    ASSERT_FALSE(right.IsNull());
    // The tip of "<" lies left of the centre, the tip of ">" right of it; the open side stays black.
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_NE(StripPixel(left.Handle(), frame, 14, 17), kBackdrop);
        EXPECT_EQ(StripPixel(left.Handle(), frame, 20, 17), kBackdrop);
        EXPECT_NE(StripPixel(right.Handle(), frame, 20, 17), kBackdrop);
        EXPECT_EQ(StripPixel(right.Handle(), frame, 14, 17), kBackdrop);
    }
    // The menu strip has no chevron: its centre is field.
    ImageList menu = ImageList::FromResource(Module(), kMenuStrip, kFrameWidth);
    EXPECT_EQ(StripPixel(menu.Handle(), 0, 61, 17), kBackdrop);
}

// The strip is built by hand as a 12 by 2 bitmap cut into frames of 3 pixels, which gives four
// frames.
TEST(FileStrip, LoadsFromTheRelativePathOpaque) {
    // A two-colour file strip: frames of 3 pixels, the second frame white; without a mask black is drawn.
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // A row holds 12 pixels of 3 bytes, which is 36 bytes. That is already a multiple of 4, so the
    // rows need no padding.
    const int width = 12, height = 2, rowSize = 36;
    std::vector<uint8_t> bmp = {'B', 'M'};
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // These fields form the file header and the start of the info header. They give a file size of
    // 54 + 72 = 126, an offset of 54 to the pixels, a header size of 40, a width of 12 and a
    // height of 2, where a positive height means bottom-up rows, and one plane.
    put(54 + rowSize * height, 4), put(0, 4), put(54, 4), put(40, 4), put(width, 4), put(height, 4), put(1, 2);
    // These fields give 24 bits per pixel with no compression and 72 bytes of pixel data. The two
    // resolution fields follow, and there are no palette entries.
    put(24, 2), put(0, 4), put(rowSize * height, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) put(x >= 3 && x < 6 ? 0xFFFFFF : 0, 3);
    ASSERT_TRUE(folder.WriteFile(L"ivl3_strip_test.bmp", bmp));

    // FromFile is given a relative name, which resolves against the current folder set here.
    ScopedCurrentFolder current(folder.Path());
    ImageList list = ImageList::FromFile(L"ivl3_strip_test.bmp", 3);
    ASSERT_FALSE(list.IsNull());
    EXPECT_EQ(list.Count(), 4);
    // Unlike the resource strips, this strip has no mask, so black pixels are drawn instead of
    // leaving the backdrop visible.
    EXPECT_EQ(StripPixel(list.Handle(), 0, 1, 1), RGB(0, 0, 0));  // opaque black
    EXPECT_EQ(StripPixel(list.Handle(), 1, 1, 1), RGB(255, 255, 255));
    EXPECT_TRUE(ImageList::FromFile(L"no_such_strip.bmp", 3).IsNull());
}

// Detach returns the handle and leaves the holder null, so the list outlives it. Moving a holder
// transfers the handle and leaves the source null as well.
TEST(ImageListHolder, DetachHandsTheListOver) {
    ImageList list = ImageList::FromResource(Module(), kMenuStrip, kFrameWidth);
    HIMAGELIST handle = list.Detach();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(list.IsNull());
    EXPECT_EQ(ImageList_GetImageCount(handle), 4);  // still alive after the holder let go
    ImageList moved(handle);
    ImageList target = std::move(moved);
    EXPECT_TRUE(moved.IsNull());
    EXPECT_EQ(target.Handle(), handle);
}

// ---- Sounds ----

struct WaveCase {
    const char* name;
    int resource;
    int channels;
    double seconds;
};

class WaveResource : public ::testing::TestWithParam<WaveCase> {};

// Reads a little-endian unsigned value of the given byte count. For example, the bytes 80 BB 00 00
// give 0xBB80, which is 48000.
uint32_t Little(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

TEST_P(WaveResource, IsPcm16Bit48kHzOfTheStatedLength) {
    const WaveCase& c = GetParam();
    HRSRC found = FindResourceW(Module(), MAKEINTRESOURCEW(c.resource), L"WAVE");
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(Module(), found);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(Module(), found)));
    ASSERT_NE(data, nullptr);
    ASSERT_GE(size, 44u);
    ASSERT_EQ(std::memcmp(data, "RIFF", 4), 0);
    // The RIFF size counts everything after its own first eight bytes.
    EXPECT_EQ(Little(data + 4, 4), size - 8);
    ASSERT_EQ(std::memcmp(data + 8, "WAVE", 4), 0);

    // Walk the chunks: the format first, then the samples.
    bool haveFormat = false, haveData = false;
    uint32_t channels = 0, rate = 0, bits = 0, blockAlign = 0, format = 0, dataBytes = 0;
    // Walks the chunks after the 12-byte RIFF header. Each chunk has a four-byte id, a four-byte
    // size and a payload padded to an even length. The walk stops when fewer than 8 bytes remain.
    for (uint32_t at = 12; at + 8 <= size;) {
        const uint32_t chunkSize = Little(data + at + 4, 4);
        // A chunk that claims more bytes than the resource holds fails the test before anything is
        // read past the end.
        ASSERT_LE(at + 8 + chunkSize, size);
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            haveFormat = true;
            // Offsets within the fmt chunk: the format tag is at 8, channels at 10 and the sample
            // rate at 12. The byte rate at 16 is skipped. Block align is at 20 and bits per sample
            // at 22.
            format = Little(data + at + 8, 2);
            channels = Little(data + at + 10, 2);
            rate = Little(data + at + 12, 4);
            blockAlign = Little(data + at + 20, 2);
            bits = Little(data + at + 22, 2);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            haveData = true;
            dataBytes = chunkSize;
        }
        // Odd-sized chunks are followed by one pad byte, which the walk must skip to reach the
        // next chunk id.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    ASSERT_TRUE(haveFormat);
    ASSERT_TRUE(haveData);
    EXPECT_EQ(format, 1u);  // PCM
    EXPECT_EQ(channels, static_cast<uint32_t>(c.channels));
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(bits, 16u);
    // Each 16-bit sample takes 2 bytes per channel.
    EXPECT_EQ(blockAlign, channels * 2);
    // Seconds are data bytes divided by bytes per second. The stereo click at 0.58 s, for example,
    // has about 48000 × 4 × 0.58 ≈ 111360 bytes.
    const double seconds = static_cast<double>(dataBytes) / (rate * blockAlign);
    // The tolerance is 10 percent of the expected length.
    EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Sounds, WaveResource,
                         ::testing::Values(WaveCase{"Hover", kHoverSoundId, 2, 0.05},
                                           WaveCase{"Click", kClickSoundId, 2, 0.58},
                                           WaveCase{"Slide", kSlideSoundId, 1, 0.72}),
                         [](const auto& info) { return std::string(info.param.name); });

// PlayHover starts a sound only when none has played since the last ResetHover, while click and
// slide play on every call. The sounds started are hover, hover again after the reset, one click
// and two slides, five in all.
TEST(MenuSoundsTest, HoverPlaysOncePerPeriodOthersEveryTime) {
    MenuSounds sounds;
    sounds.PlayHover();
    EXPECT_EQ(sounds.LastSound(), kHoverSoundId);
    sounds.PlayHover();
    sounds.PlayHover();
    EXPECT_EQ(sounds.SoundsStarted(), 1);
    EXPECT_TRUE(sounds.HoverPlayed());
    sounds.ResetHover();
    sounds.PlayHover();
    EXPECT_EQ(sounds.SoundsStarted(), 2);
    sounds.PlayClick();
    EXPECT_EQ(sounds.LastSound(), kClickSoundId);
    sounds.PlaySlide();
    sounds.PlaySlide();
    EXPECT_EQ(sounds.LastSound(), kSlideSoundId);
    EXPECT_EQ(sounds.SoundsStarted(), 5);
    // PlaySoundW with a null sound stops whatever is still playing, so no sound runs past the
    // test.
    PlaySoundW(nullptr, nullptr, 0);  // stop what is still playing
}

// ---- Fonts ----

TEST(FontWrapperTest, DefaultIsTimesNewRoman12PixelsBlack) {
    FontWrapper font;
    const LOGFONTW& log = font.LogFont();
    EXPECT_NE(font.Font(), nullptr);
    // A negative lfHeight asks for a character height of 12 rather than a cell height.
    EXPECT_EQ(log.lfHeight, -12);
    EXPECT_EQ(log.lfWeight, FW_NORMAL);
    EXPECT_EQ(log.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(log.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(log.lfPitchAndFamily, FF_ROMAN | VARIABLE_PITCH);
    EXPECT_FALSE(log.lfItalic || log.lfUnderline || log.lfStrikeOut);
    EXPECT_STREQ(log.lfFaceName, L"Times New Roman");
    EXPECT_EQ(font.TextColor(), RGB(0, 0, 0));
}

// SetFaceName returns the previous face name and builds a new font from the changed LOGFONT.
// GetObjectType returning 0 shows the old handle no longer names a font.
TEST(FontWrapperTest, FaceNameIsReplacedAndKeptToThirtyOneCharacters) {
    FontWrapper font;
    HFONT before = font.Font();
    EXPECT_EQ(font.SetFaceName(L"Arial"), L"Times New Roman");
    EXPECT_STREQ(font.LogFont().lfFaceName, L"Arial");
    EXPECT_NE(font.Font(), nullptr);
    LOGFONTW made = {};
    GetObjectW(font.Font(), sizeof(made), &made);
    EXPECT_STREQ(made.lfFaceName, L"Arial");
    EXPECT_EQ(GetObjectType(before), 0u);  // the old font was deleted

    // A 40-character name is cut to 31 characters, which fills the 32-character face name buffer
    // with its terminator.
    const std::wstring longName(40, L'x');
    EXPECT_EQ(font.SetFaceName(longName.c_str()), L"Arial");
    EXPECT_EQ(std::wstring(font.LogFont().lfFaceName), std::wstring(31, L'x'));
}

// Copy construction and assignment each create a separate HFONT with the same face and text
// colour. Destroying the assigned wrapper therefore leaves the copy's font valid.
TEST(FontWrapperTest, CopyHasItsOwnFontWithTheSameLookAndColour) {
    FontWrapper font;
    font.SetFaceName(L"Arial");
    font.SetTextColor(RGB(255, 255, 255));
    FontWrapper copy(font);
    EXPECT_NE(copy.Font(), nullptr);
    EXPECT_NE(copy.Font(), font.Font());
    EXPECT_STREQ(copy.LogFont().lfFaceName, L"Arial");
    EXPECT_EQ(copy.TextColor(), RGB(255, 255, 255));
    HFONT copied = copy.Font();
    {
        FontWrapper assigned;
        assigned = copy;
        EXPECT_NE(assigned.Font(), copied);
    }
    EXPECT_EQ(GetObjectType(copied), static_cast<DWORD>(OBJ_FONT));  // deleting the other left this one alive
}

// ---- Buttons ----

TEST_F(ButtonTest, CreateMakesAnOwnerDrawnChildWithTheCommandAndText) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0, L"Play");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), parent.get());
    EXPECT_EQ(GetDlgCtrlID(window), static_cast<int>(kCommand));
    wchar_t text[32] = {};
    GetWindowTextW(window, text, 32);
    EXPECT_STREQ(text, L"Play");
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_TRUE((style & WS_TABSTOP) && (style & WS_VISIBLE) && (style & WS_CHILD));
    // Apart from WS_EX_NOPARENTNOTIFY, no extended style may be set on the button.
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_NOPARENTNOTIFY), 0);
    EXPECT_EQ(button.GetImageList(), strip.Handle());
    EXPECT_TRUE(button.PlaysClickSound());
    ASSERT_NE(button.GetFont(), nullptr);
    // SetFont copies the wrapper, so the button holds its own HFONT rather than the fixture's.
    EXPECT_NE(button.GetFont()->Font(), font.Font());  // its own copy

    CLauncherButton hidden;
    // A button created hidden, silent and with no extended style set, for comparison with the menu
    // button above.
    HWND invisible = hidden.Create(parent.get(), RECT{0, 100, 35, 135}, 2200, L"", strip.Handle(), true, false);
    ASSERT_NE(invisible, nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(invisible, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(hidden.PlaysClickSound());
    EXPECT_EQ(hidden.GetBitmapButtonExtendedStyle(), 0u);
}

// Destroying the button object destroys its window. It also destroys a strip not marked as shared,
// after which ImageList_GetImageCount on that handle reports 0.
TEST_F(ButtonTest, DestroyingTheObjectDestroysItsWindowAndAnUnsharedStrip) {
    ImageList own = ImageList::FromResource(Module(), kLeftStrip, kArrowWidth);
    HIMAGELIST ownHandle = own.Detach();
    HWND window = nullptr;
    {
        CLauncherButton button;
        window = button.Create(parent.get(), RECT{0, 0, 35, 35}, 2200, L"", ownHandle, true, true);
        button.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonAutoSize);
        ASSERT_NE(window, nullptr);
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ImageList_GetImageCount(ownHandle), 0) << "the button destroys a strip it does not share";
    {
        CLauncherButton button;
        MakeMenuButton(button, 0);
    }
    EXPECT_EQ(strip.Count(), 4) << "a shared strip survives its buttons";
}

// Each state and the frame it shows, checked both by the frame index and by the pixels painted.
struct FrameCase {
    const char* name;
    // Puts the button into the state under test, after the cursor has been placed over it.
    std::function<void(HWND)> enter;
    int frame;
};

class ButtonFrame : public ButtonTest, public ::testing::WithParamInterface<FrameCase> {};

// The frame is checked both by index and by the painted border pixel at (61, 3), compared with
// that frame of the strip. The centre (61, 17) must keep the backdrop because the masked black
// field is never painted.
TEST_P(ButtonFrame, ShowsTheFrameOfItsState) {
    const FrameCase& c = GetParam();
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 1);
    ASSERT_NE(window, nullptr);
    PointAt(window);
    c.enter(window);
    EXPECT_EQ(button.CurrentFrame(), c.frame);
    EXPECT_EQ(FacePixel(window, 61, 3), StripPixel(strip.Handle(), c.frame, 61, 3));
    EXPECT_EQ(FacePixel(window, 61, 17), kBackdrop) << "the black field is not painted";
}

// Disabled outranks everything: a disabled button under the pointer, even when pressed, still
// shows the disabled frame.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonFrame,
    ::testing::Values(
        FrameCase{"Normal", [](HWND) {}, kFrameNormal},
        FrameCase{"Hover", [](HWND b) { SendMessageW(b, WM_MOUSEMOVE, 0, ClientPoint(60, 17)); }, kFrameHover},
        FrameCase{"Pressed", [](HWND b) { SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(60, 17)); },
                  kFramePushed},
        FrameCase{"HoverThenLeft",
                  [](HWND b) {
                      SendMessageW(b, WM_MOUSEMOVE, 0, ClientPoint(60, 17));
                      SendMessageW(b, WM_MOUSELEAVE, 0, 0);
                  },
                  kFrameNormal},
        FrameCase{"Disabled", [](HWND b) { EnableWindow(b, FALSE); }, kFrameDisabled},
        FrameCase{"DisabledUnderThePointer",
                  [](HWND b) {
                      EnableWindow(b, FALSE);
                      SendMessageW(b, WM_MOUSEMOVE, 0, ClientPoint(60, 17));
                      SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(60, 17));
                  },
                  kFrameDisabled}),
    [](const auto& info) { return std::string(info.param.name); });

// In hover mode, focus alone does not light the button. Once hover mode is dropped from the style,
// focus shows the hover frame, and CurrentFrame follows the style change without any other
// message.
TEST_F(ButtonTest, FocusShowsTheHoverFrameOnlyOutsideHoverMode) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0);
    SetFocus(window);
    EXPECT_TRUE(button.HasFocusBit());
    EXPECT_EQ(button.CurrentFrame(), kFrameNormal) << "in hover mode the pointer alone lights the button";
    button.SetBitmapButtonExtendedStyle(kButtonSharedStrip);
    EXPECT_EQ(button.CurrentFrame(), kFrameHover);
    SetFocus(nullptr);
    EXPECT_FALSE(button.HasFocusBit());
    EXPECT_EQ(button.CurrentFrame(), kFrameNormal);
}

// Entering the button takes the focus and plays the hover sound once. Further moves inside the
// same button stay silent even after ResetHover, so the sound is tied to entering the button, not
// only to the throttle. WM_MOUSELEAVE gives the focus up and returns to the normal frame.
TEST_F(ButtonTest, HoverTakesTheFocusPlaysOnceAndLeavingGivesItUp) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0);
    SetFocus(nullptr);
    PointAt(window);
    const int before = TheMenuSounds().SoundsStarted();
    MoveTo(window, 30, 10);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_TRUE(button.IsHoverNoted());
    EXPECT_EQ(TheMenuSounds().LastSound(), kHoverSoundId);
    MoveTo(window, 40, 12);
    MoveTo(window, 50, 14);
    TheMenuSounds().ResetHover();  // even with the throttle open, moving inside the same button is silent
    MoveTo(window, 60, 16);
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), before + 1);
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(button.IsHoverNoted());
    EXPECT_EQ(button.CurrentFrame(), kFrameNormal);
}

// Only the real cursor is moved, so the button must learn of the leave from the system. The loop
// pumps messages for up to five seconds, and the unsigned tick difference stays correct across a
// wrap of GetTickCount.
TEST_F(ButtonTest, TheSystemReportsThePointerLeaving) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0);
    PointAt(window);
    MoveTo(window, 60, 17);
    ASSERT_TRUE(button.IsMouseOver());
    // The real pointer goes elsewhere: the leave notification the button asked for must come.
    SetCursorPos(5, 5);
    const DWORD start = GetTickCount();
    while (button.IsMouseOver() && GetTickCount() - start < 5000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
    EXPECT_FALSE(button.IsMouseOver());
    EXPECT_EQ(GetFocus(), nullptr);
}

// Sweeping across three buttons in one throttle period starts a single hover sound. After
// ResetHover, which the main window does on its 100 ms tick, entering a button plays again.
TEST_F(ButtonTest, SweepingAcrossThreeButtonsPlaysOneHoverSoundPerPeriod) {
    CLauncherButton buttons[3];
    HWND windows[3];
    for (int i = 0; i < 3; ++i) windows[i] = MakeMenuButton(buttons[i], i);
    const int before = TheMenuSounds().SoundsStarted();
    for (HWND window : windows) {
        PointAt(window);
        MoveTo(window, 60, 17);
        EXPECT_EQ(GetFocus(), window);
        SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    }
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), before + 1);
    TheMenuSounds().ResetHover();  // the main window's 100 ms tick
    PointAt(windows[1]);
    MoveTo(windows[1], 60, 17);
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), before + 2);
}

// While the button is pressed and captured, it shows the pushed frame only with the pointer over
// it. Releasing inside sends one BN_CLICKED with the button's window as lParam. The click sound
// has already started by then, and afterwards capture, the pressed state and the focus are all
// released.
TEST_F(ButtonTest, PressDragOutBackInAndReleaseSendsOneCommandAfterTheClick) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 2);
    PointAt(window);
    MoveTo(window, 60, 17);
    TheMenuSounds().ResetHover();
    Down(window);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_EQ(button.CurrentFrame(), kFramePushed);
    MoveTo(window, 60, -20);  // dragged off the button
    EXPECT_EQ(button.CurrentFrame(), kFrameNormal);
    EXPECT_TRUE(g_commands.empty());
    MoveTo(window, 60, 17);  // and back
    EXPECT_EQ(button.CurrentFrame(), kFramePushed);
    const int soundsBefore = TheMenuSounds().SoundsStarted();
    Up(window, 60, 17);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].wParam, MAKEWPARAM(kCommand + 2, BN_CLICKED));
    EXPECT_EQ(g_commands[0].lParam, reinterpret_cast<LPARAM>(window));
    EXPECT_EQ(g_commands[0].lastSound, kClickSoundId) << "the click is heard before the command runs";
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), soundsBefore + 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(GetFocus(), nullptr);
}

// SubclassWindow turns an existing push button into an owner-drawn launcher button. The auto-size
// style shrinks its 50 by 60 client area to one 35 by 35 arrow frame.
TEST_F(ButtonTest, TakesOverAPushButtonAndSizesItToOneFrame) {
    // As a dialog turns a push button of its template into a launcher button.
    HWND push = CreateWindowExW(0, L"Button", L"Trailer", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 300, 100, 50, 60,
                                parent.get(), reinterpret_cast<HMENU>(2300), Module(), nullptr);
    ASSERT_NE(push, nullptr);
    CLauncherButton button;
    button.SetImageList(ImageList::FromResource(Module(), kLeftStrip, kArrowWidth).Detach());
    button.SetImages(0, 1, 2, 3);
    button.SetFont(font);
    button.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonAutoSize);
    ASSERT_TRUE(button.SubclassWindow(push));
    EXPECT_EQ(GetWindowLongPtrW(push, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    RECT client;
    GetClientRect(push, &client);
    EXPECT_EQ(client.right, kArrowWidth);
    EXPECT_EQ(client.bottom, kStripHeight);
    PointAt(push);
    Down(push);
    Up(push, 10, 10);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].wParam, MAKEWPARAM(2300, BN_CLICKED));
}

TEST_F(ButtonTest, RealPointerAndClickThroughTheSystemSendOneCommand) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 1);
    SetFocus(nullptr);
    RECT rect;
    GetWindowRect(window, &rect);
    auto pump = [](const std::function<bool()>& done) {
        const DWORD start = GetTickCount();
        while (!done() && GetTickCount() - start < 5000) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(10);
        }
    };
    // Input as a user makes it: the system moves the pointer, captures and releases.
    INPUT input[3] = {};
    for (INPUT& item : input) item.type = INPUT_MOUSE;
    // Absolute SendInput coordinates are normalised to 0..65535 across the screen. On a
    // 1920-pixel-wide screen, for example, x = 163 becomes 163 × 65535 / 1919 ≈ 5566.
    input[0].mi.dx = ((rect.left + 20) * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input[0].mi.dy = ((rect.top + 17) * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ASSERT_EQ(SendInput(1, &input[0], sizeof(INPUT)), 1u);
    pump([&] { return button.IsMouseOver(); });
    EXPECT_EQ(button.CurrentFrame(), kFrameHover);
    EXPECT_EQ(GetFocus(), window);
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, &input[1], sizeof(INPUT)), 2u);
    // The test waits until the command has arrived and capture has been released, because both
    // happen while the queued input is dispatched.
    pump([&] { return !g_commands.empty() && GetCapture() == nullptr; });
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0].wParam), kCommand + 1);
    EXPECT_EQ(g_commands[0].lastSound, kClickSoundId);
}

// A button created silent still sends its command but starts no click sound.
TEST_F(ButtonTest, SilentButtonClicksWithoutTheClickSound) {
    CLauncherButton arrow;
    ImageList arrowStrip = ImageList::FromResource(Module(), kRightStrip, kArrowWidth);
    HWND window = arrow.Create(parent.get(), RECT{600, 20, 635, 55}, 2201, L"", arrowStrip.Detach(), true, true);
    arrow.SetFont(font);
    arrow.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonAutoSize);
    PointAt(window);
    const int soundsBefore = TheMenuSounds().SoundsStarted();
    Down(window);
    Up(window, 17, 17);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0].wParam), 2201);
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), soundsBefore);
}

// While TheApp().animating is set, pointer moves change neither the frame, the focus, the hover
// note nor the sounds. The same move after the flag is cleared lights the button and takes the
// focus.
TEST_F(ButtonTest, WhileTheStripSlidesThePointerChangesNothing) {
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0);
    SetFocus(nullptr);
    PointAt(window);
    const int soundsBefore = TheMenuSounds().SoundsStarted();
    TheApp().animating = true;
    MoveTo(window, 60, 17);
    EXPECT_EQ(button.CurrentFrame(), kFrameNormal);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(button.IsHoverNoted());
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), soundsBefore);
    TheApp().animating = false;
    MoveTo(window, 60, 17);
    EXPECT_EQ(button.CurrentFrame(), kFrameHover);
    EXPECT_EQ(GetFocus(), window);
}

// What a menu button must not take for a click: the last step is where a command and the click sound
// would come from; afterwards nothing is captured and the button shows the given frame.
struct NoCommandCase {
    const char* name;
    // Steps that bring the button into the situation before the final input.
    std::function<void(HWND)> before;
    // The final input, the only one after which a command or a click sound could appear.
    std::function<void(HWND)> last;
    // The frame the button must show after the final step.
    int frame;
};

class ButtonNoCommand : public ButtonTest, public ::testing::WithParamInterface<NoCommandCase> {};

// The sound count is taken between the two steps, so a hover sound played during the preparing
// steps does not count as a click sound.
TEST_P(ButtonNoCommand, SendsNothing) {
    const NoCommandCase& c = GetParam();
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0);
    ASSERT_NE(window, nullptr);
    PointAt(window);
    c.before(window);
    const int soundsBefore = TheMenuSounds().SoundsStarted();
    c.last(window);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), soundsBefore) << "no click sound without a click";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(button.CurrentFrame(), c.frame);
}

// A release at x = 200 lies outside the 122-wide button. A release without a press leaves the
// hover frame. A disabled button ignores the press. The space key does not click a hover-mode
// button, and focus alone leaves it in the normal frame.
INSTANTIATE_TEST_SUITE_P(Inputs, ButtonNoCommand,
                         ::testing::Values(NoCommandCase{"ReleasedOutside",
                                                         [](HWND b) {
                                                             ButtonTest::Down(b);
                                                             ButtonTest::MoveTo(b, 200, 17);
                                                         },
                                                         [](HWND b) { ButtonTest::Up(b, 200, 17); }, kFrameNormal},
                                           NoCommandCase{"ReleasedWithoutAPress",
                                                         [](HWND b) { ButtonTest::MoveTo(b, 60, 17); },
                                                         [](HWND b) { ButtonTest::Up(b, 60, 17); }, kFrameHover},
                                           NoCommandCase{"Disabled",
                                                         [](HWND b) {
                                                             EnableWindow(b, FALSE);
                                                             ButtonTest::Down(b);
                                                         },
                                                         [](HWND b) { ButtonTest::Up(b, 60, 17); }, kFrameDisabled},
                                           NoCommandCase{"SpaceKeyOnAHoverButton", [](HWND b) { SetFocus(b); },
                                                         [](HWND b) {
                                                             SendMessageW(b, WM_KEYDOWN, VK_SPACE, 0);
                                                             SendMessageW(b, WM_CHAR, L' ', 0);
                                                             SendMessageW(b, WM_KEYUP, VK_SPACE, 0);
                                                         },
                                                         kFrameNormal}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Button text ----

// The text's pixels: white, which the strip never uses, over a black canvas.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> white;
    // There is no bounds check, so x must lie in [0, width) and y in [0, height).
    bool At(int x, int y) const { return white[y * width + x]; }
};

// Paints the button over black and marks as ink every pixel whose three channels all exceed 160.
// The vector is filled row by row, matching At's index of y * width + x.
Ink TextInk(HWND button) {
    RECT client;
    GetClientRect(button, &client);
    Canvas canvas(client.right, client.bottom, RGB(0, 0, 0));
    SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    Ink ink{canvas.width(), canvas.height(), {}};
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            ink.white.push_back(GetRValue(c) > 160 && GetGValue(c) > 160 && GetBValue(c) > 160);
        }
    }
    return ink;
}

// The rows and columns where the text left pixels.
struct InkBox {
    // The box starts out empty: left and top are far out of range and right is -1, so the first
    // ink pixel sets all four edges.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

InkBox BoxOf(const Ink& ink) {
    InkBox box;
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            if (!ink.At(x, y)) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// tmHeight of the font selected into a screen DC serves as the line height the text cases are
// measured in.
int LineHeight(const FontWrapper& font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Font());
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

// A text in a menu button: drawn in the font's colour, its block centred both ways, as many lines high as
// its words need. The heights are in the font's line height.
struct TextCase {
    const char* name;
    const wchar_t* text;
    int aboveLines;     // the block is taller than this many lines
    int belowLines;     // and lower than this many
    double widthSlack;  // how far off centre across a wrapped block may be
};

class ButtonText : public ButtonTest, public ::testing::WithParamInterface<TextCase> {
protected:
    // The fixture's font is changed before MakeMenuButton copies it into the button, so the text
    // is drawn in white Arial.
    void SetUp() override {
        ButtonTest::SetUp();
        font.SetFaceName(L"Arial");
        font.SetTextColor(RGB(255, 255, 255));
    }
};

// The block's centre must lie within the case's slack of x = 61 and within 4 pixels of y = 17.5. A
// single word, for example, must be taller than 0 lines and shorter than 1.
TEST_P(ButtonText, IsCentredInTheButtonsFontColour) {
    const TextCase& c = GetParam();
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0, c.text);
    const InkBox ink = BoxOf(TextInk(window));
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR((ink.left + ink.right) / 2.0, kFrameWidth / 2.0, c.widthSlack);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, kStripHeight / 2.0, 4);
    EXPECT_GT(ink.bottom - ink.top, c.aboveLines * LineHeight(font));
    EXPECT_LT(ink.bottom - ink.top, c.belowLines * LineHeight(font));

    // SetFont after creation replaces the button's font copy. Black text over the black field
    // leaves no pixel bright enough to count as ink, which shows the text takes its colour from
    // the font.
    font.SetTextColor(RGB(0, 0, 0));  // black text over the black field leaves nothing white
    button.SetFont(font);
    EXPECT_TRUE(BoxOf(TextInk(window)).Empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, ButtonText,
                         ::testing::Values(TextCase{"OneWord", L"Play", 0, 1, 3},
                                           TextCase{"WrapsAtWordsIntoTwoLines", L"Check for the newest updates", 1, 3,
                                                    6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same long text is drawn in a 200-pixel-high button and in a 35-pixel-high menu button. The
// test checks that the short button shows the middle of the centred block rather than its start.
TEST_F(ButtonTest, TextTallerThanTheButtonStartsAboveItsTopEdge) {
    font.SetFaceName(L"Arial");
    font.SetTextColor(RGB(255, 255, 255));
    const wchar_t* text = L"one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
    // The same text in a button tall enough to hold it, and in a menu button 35 pixels high.
    CLauncherButton tall, menu;
    HWND tallWindow =
        tall.Create(parent.get(), RECT{10, 0, 10 + kFrameWidth, 200}, 2190, text, strip.Handle(), true, true);
    tall.SetFont(font);
    tall.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonSharedStrip);
    HWND menuWindow = MakeMenuButton(menu, 1, text);
    const Ink whole = TextInk(tallWindow), cut = TextInk(menuWindow);
    const InkBox block = BoxOf(whole);
    ASSERT_FALSE(block.Empty());
    // The block must be taller than the menu button, or there would be no overflow to test.
    ASSERT_GT(block.bottom - block.top, kStripHeight);

    // Both blocks are centred, so the menu button shows the tall one's middle rows, 82 or 83 rows down
    // ((200 - h) / 2 - (35 - h) / 2 for the block height h); a block hung from the top would show its start.
    // Compared inside the black field only: over the glowing border smoothed glyph edges blend differently.
    bool matches = false;
    for (int shift : {82, 83}) {
        bool same = true;
        for (int y = 7; y < kStripHeight - 7 && same; ++y)
            for (int x = 7; x < kFrameWidth - 7 && same; ++x) same = cut.At(x, y) == whole.At(x, y + shift);
        matches = matches || same;
    }
    EXPECT_TRUE(matches);
    EXPECT_LT(block.top, 82) << "the block starts above the menu button's top edge";
}

// After SetWindowTextW, the next paint already draws the new text, with no further call to the
// button.
TEST_F(ButtonTest, NewTextIsDrawnAtOnce) {
    font.SetFaceName(L"Arial");
    font.SetTextColor(RGB(255, 255, 255));
    CLauncherButton button;
    HWND window = MakeMenuButton(button, 0, L"");
    EXPECT_TRUE(BoxOf(TextInk(window)).Empty());
    SetWindowTextW(window, L"Quit");
    EXPECT_FALSE(BoxOf(TextInk(window)).Empty());
}

}  // namespace
