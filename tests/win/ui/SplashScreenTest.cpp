// The splash window created in-process from the program's dialog 122, with real picture files in a
// launcher folder, the string table of the current language and real window messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "base/GameInterface.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/SplashScreen.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WindowLookup.h"
#include "tests/win/ui/TestBitmaps.h"

using namespace testbitmaps;

namespace {

// The german string file gives this caption, which the window-text test reads back.
constexpr wchar_t kCaption[] = L"Emberfall splash caption";
// The two colours differ in every channel, so one pixel tells which picture file was loaded.
constexpr COLORREF kGermanColour = RGB(20, 60, 230);
constexpr COLORREF kPlainColour = RGB(230, 100, 20);

// The work area excludes the taskbar; the rect stays zero if the call fails.
RECT WorkArea() {
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

class SplashScreenTest : public CleanRegistryTest {
protected:
    // The current language is german for the whole program, its string file giving the caption.
    static void SetUpTestSuite() {
        // Held by pointer so that TearDownTestSuite can end the folder at a chosen point.
        strings_ = std::make_unique<TempFolder>();
        ASSERT_TRUE(strings_->WriteFile(L"german.csf", MakeCsf({{"Launcher:Caption", kCaption}})));
        LanguageList& languages = TheLanguageList();
        if (!languages.Contains(L"german")) languages.Add(L"german", strings_->PathOf(L"german.csf"));
        // Selected whether it was added here or was already in the list.
        languages.Select(languages.At(languages.IndexOfName(L"german")));
    }
    static void TearDownTestSuite() { strings_.reset(); }

    void SetUp() override {
        // The base class's SetUp runs first and its TearDown last, mirroring each other around
        // launcherDir.
        CleanRegistryTest::SetUp();
        // Picture files are looked up under this test's own folder.
        TheApp().launcherDir = dir.Path();
    }
    void TearDown() override {
        TheApp().launcherDir.clear();
        CleanRegistryTest::TearDown();
    }

    HBITMAP ShownBitmap() const {
        // STM_GETIMAGE gives the picture control's bitmap handle, or null when it has none.
        return reinterpret_cast<HBITMAP>(
            SendDlgItemMessageW(splash.Window(), kSplashPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
    }

    static std::unique_ptr<TempFolder> strings_;
    // Members are destroyed in reverse order, so splash goes before the folder holding its
    // pictures.
    TempFolder dir;
    SplashScreen splash;
};

std::unique_ptr<TempFolder> SplashScreenTest::strings_;

TEST_F(SplashScreenTest, OpensHidden640By480CentredInTheWorkArea) {
    ASSERT_NE(splash.Create(nullptr), nullptr);
    EXPECT_FALSE(IsWindowVisible(splash.Window()));
    RECT frame = {};
    GetWindowRect(splash.Window(), &frame);
    const RECT area = WorkArea();
    EXPECT_EQ(frame.right - frame.left, 640);
    EXPECT_EQ(frame.bottom - frame.top, 480);
    // Example: a work area of 0,0 to 1920,1040 gives left (1920-640)/2 = 640 and top (1040-480)/2
    // = 280.
    EXPECT_EQ(frame.left, area.left + (area.right - area.left - 640) / 2);
    EXPECT_EQ(frame.top, area.top + (area.bottom - area.top - 480) / 2);
}

TEST_F(SplashScreenTest, CentredOverAnOwnerButKeptInsideTheWorkArea) {
    const RECT area = WorkArea();
    // A 200 by 200 owner in the top-right corner. Centred over it, the splash would span
    // area.right-420 to area.right+220 and start 140 above area.top, so it is pushed back inside.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, area.right - 200, area.top, 200, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(splash.Create(owner), nullptr);
    RECT frame = {};
    GetWindowRect(splash.Window(), &frame);
    EXPECT_EQ(frame.right, area.right);  // centred over the owner it would reach past the right edge
    EXPECT_EQ(frame.top, area.top);      // and above the top
    // The splash goes first, while its owner still exists.
    DestroyWindow(splash.Window());
    DestroyWindow(owner);
}

TEST_F(SplashScreenTest, WindowTextIsTheLauncherCaption) {
    ASSERT_NE(splash.Create(nullptr), nullptr);
    wchar_t text[100] = {};
    GetWindowTextW(splash.Window(), text, 100);
    EXPECT_STREQ(text, kCaption);
}

struct PictureCase {
    const char* name;
    bool germanFile;
    bool plainFile;
    SIZE expectedSize;  // 0 x 0: no picture
    COLORREF expectedColour;
};

class SplashPicture : public SplashScreenTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SplashPicture, ShowsTheLocalisedPictureWhenPresent) {
    const PictureCase& c = GetParam();
    if (c.germanFile) {
        // Windows paths ignore case, so "launcher" and "Launcher" are the same folder for both
        // files.
        ASSERT_TRUE(dir.WriteFile(L"launcher\\german_splash.bmp", MakeBmp(48, 36, kGermanColour)));
    }
    if (c.plainFile) {
        ASSERT_TRUE(dir.WriteFile(L"Launcher\\splash.bmp", MakeBmp(64, 40, kPlainColour)));
    }
    ASSERT_NE(splash.Create(nullptr), nullptr);

    HBITMAP shown = ShownBitmap();
    // BitmapSize gives 0 x 0 for a null handle, which the empty case expects.
    const SIZE size = BitmapSize(shown);
    EXPECT_EQ(size.cx, c.expectedSize.cx);
    EXPECT_EQ(size.cy, c.expectedSize.cy);
    RECT control = {};
    GetClientRect(GetDlgItem(splash.Window(), kSplashPictureId), &control);
    EXPECT_EQ(control.right, size.cx);  // the picture control takes its bitmap's size; empty without one
    EXPECT_EQ(control.bottom, size.cy);
    if (shown) {
        // (5,5) lies inside both pictures. For the empty case this line is skipped, so its
        // CLR_INVALID is never compared.
        EXPECT_EQ(PixelAt(shown, 5, 5), c.expectedColour);
    }
}

INSTANTIATE_TEST_SUITE_P(Splash, SplashPicture,
                         ::testing::Values(PictureCase{"GermanWins", true, true, {48, 36}, kGermanColour},
                                           PictureCase{"PlainWithoutGerman", false, true, {64, 40}, kPlainColour},
                                           PictureCase{"NoneGivesAnEmptyPicture", false, false, {0, 0}, CLR_INVALID}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplashScreenTest, AnnouncementIsKeptUntilTaken) {
    ASSERT_NE(splash.Create(nullptr), nullptr);
    // RegisterWindowMessageW gives the same id for the same string in any process, which is how
    // another process can address the splash.
    const UINT message = RegisterWindowMessageW(kProcessAnnouncementMessage);
    EXPECT_EQ(SendMessageW(splash.Window(), message, 1234, 5678), 0);

    DWORD processId = 0, threadId = 0;
    ASSERT_TRUE(splash.TakeAnnouncement(processId, threadId));
    EXPECT_EQ(processId, 1234u);
    EXPECT_EQ(threadId, 5678u);
    EXPECT_FALSE(splash.TakeAnnouncement(processId, threadId));  // taken once only
}

TEST_F(SplashScreenTest, LaterAnnouncementReplacesAnUntakenOne) {
    ASSERT_NE(splash.Create(nullptr), nullptr);
    const UINT message = RegisterWindowMessageW(kProcessAnnouncementMessage);
    // Posted, so both wait in the queue until the pump dispatches them in order, and the second
    // then replaces the first.
    ASSERT_TRUE(PostMessageW(splash.Window(), message, 1111, 2222));
    ASSERT_TRUE(PostMessageW(splash.Window(), message, 1234, 5678));
    PumpWaitingMessages();

    DWORD processId = 0, threadId = 0;
    ASSERT_TRUE(splash.TakeAnnouncement(processId, threadId));
    EXPECT_EQ(processId, 1234u);
    EXPECT_EQ(threadId, 5678u);
}

TEST_F(SplashScreenTest, AnnouncementWithoutProcessIdIsNotTaken) {
    ASSERT_NE(splash.Create(nullptr), nullptr);
    // A process id of 0 in wParam makes the announcement one that must not be taken.
    SendMessageW(splash.Window(), splash.NotifyMessage(), 0, 5678);
    // The preset 7s show that a failed take leaves the outputs alone.
    DWORD processId = 7, threadId = 7;
    EXPECT_FALSE(splash.TakeAnnouncement(processId, threadId));
    EXPECT_EQ(processId, 7u);
}

TEST_F(SplashScreenTest, CloseHidesWithoutDestroying) {
    HWND window = splash.Create(nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(IsWindowVisible(window));

    // The splash handles WM_CLOSE by hiding, so the owner can show it again later.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(splash.Window(), window);

    DestroyWindow(window);
    EXPECT_EQ(splash.Window(), nullptr);  // the owner's destroy is what ends it
}

}  // namespace
