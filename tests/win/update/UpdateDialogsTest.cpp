// The connecting window (dialog 100) and the progress window (dialog 133) created in-process: their texts
// from the string table, the bar, the cancel flag, the close box, and screenshots for people to look at.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/app/LauncherApp.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "tests/support/BuildTree.h"
#include "tests/support/WindowLookup.h"
#include "tests/win/ui/TestBitmaps.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using update_test::InstallationTest;
// A distinct colour, so a matching pixel shows the dialog loaded the banner file written in SetUp
// and not some other picture.
constexpr COLORREF kBannerColour = RGB(200, 40, 30);

int BarPosition(HWND window) {
    return static_cast<int>(SendDlgItemMessageW(window, kProgressBarId, PBM_GETPOS, 0, 0));
}

int BarMaximum(HWND window) {
    // PBM_GETRANGE with FALSE returns the upper limit of the range.
    return static_cast<int>(SendDlgItemMessageW(window, kProgressBarId, PBM_GETRANGE, FALSE, 0));
}

// The window as drawn, written to <build>\screenshots\<name>.bmp.
bool SaveScreenshot(HWND window, const std::wstring& name) {
    // Brought to the front and fully repainted, with waiting paint messages handled, before the
    // screen pixels are copied.
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    PumpWaitingMessages();
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    // A positive height makes a bottom-up 24-bit DIB, which matches the row order a .bmp file
    // stores.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copied from the screen (the prefix's virtual desktop): Wine's PrintWindow leaves out the controls.
    const bool drawn = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // Each row is rounded up to a multiple of 4 bytes: a width of 481 gives 1443 bytes, stored as
    // 1444.
    const DWORD stride = (width * 3 + 3) & ~3;
    const DWORD imageSize = stride * height;
    // The file header holds the bitmap signature, the total size and the offset to the pixels,
    // which start right after the two headers.
    BITMAPFILEHEADER header = {0x4D42,
                               static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageSize), 0,
                               0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::vector<uint8_t> file(reinterpret_cast<uint8_t*>(&header), reinterpret_cast<uint8_t*>(&header) + sizeof header);
    file.insert(file.end(), reinterpret_cast<uint8_t*>(&info.bmiHeader),
                reinterpret_cast<uint8_t*>(&info.bmiHeader) + sizeof info.bmiHeader);
    // The DIB section's pixels are copied before DeleteObject frees them.
    file.insert(file.end(), static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + imageSize);
    DeleteObject(bitmap);

    const std::wstring folder = BuildRoot() + L"\\screenshots";
    // The call fails harmlessly when the folder already exists, so its result is not checked.
    CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE out = CreateFileW((folder + L"\\" + name + L".bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool saved = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    CloseHandle(out);
    // True only if the screen copy succeeded and every byte was written.
    return drawn && saved && written == file.size();
}

// The installation of the fixture is also the launcher folder, with the banner picture in it.
class UpdateDialogsTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        // Saved and restored in TearDown, so the banner path change does not leak into other
        // tests.
        savedLauncherDir_ = TheApp().launcherDir;
        TheApp().launcherDir = folder_.Path();
        // The dialogs load Launcher\480banner.bmp from launcherDir, so a 480 by 20 picture in the
        // banner colour is placed there.
        ASSERT_TRUE(folder_.WriteFile(L"Launcher\\480banner.bmp", testbitmaps::MakeBmp(480, 20, kBannerColour)));
    }
    void TearDown() override {
        TheApp().launcherDir = savedLauncherDir_;
        InstallationTest::TearDown();
    }
    std::wstring savedLauncherDir_;
};

TEST_F(UpdateDialogsTest, ConnectingWindowShowsItsTextsWhileItLives) {
    HWND window = nullptr;
    {
        // The connecting window lives exactly as long as this object; the inner block ends its
        // life before the check below.
        ConnectingDialog connecting(TheStringManager());
        window = connecting.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(WindowText(window), update_test::kWindowCaption);
        EXPECT_EQ(ControlText(window, kConnectingTextId), TheStringManager().Get("PatchGet:Connecting"));
        // A non-null small icon shows the window got its icon when it was created.
        EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
        HBITMAP banner =
            reinterpret_cast<HBITMAP>(SendDlgItemMessageW(window, kBannerPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(testbitmaps::PixelAt(banner, 5, 5), kBannerColour);

        // The close box leaves it up: it goes when the query ends.
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The close box is handled before the check, and the window must still exist afterwards.
        PumpWaitingMessages();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(SaveScreenshot(window, L"update-connecting"));
    }
    // Leaving the block destroyed the ConnectingDialog, and its window went with it.
    EXPECT_FALSE(IsWindow(window));
}

class ProgressDialogTest : public UpdateDialogsTest {
protected:
    void SetUp() override {
        UpdateDialogsTest::SetUp();
        ASSERT_TRUE(dialog_.Create());
        window_ = dialog_.Window();
    }
    // Built before SetUp runs; Create in SetUp makes the window that each test reads through
    // window_.
    PatchProgressDialog dialog_{TheStringManager()};
    HWND window_ = nullptr;
};

TEST_F(ProgressDialogTest, StartsEmptyWithTheCaptionAndBanner) {
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(WindowText(window_), update_test::kWindowCaption);
    EXPECT_EQ(ControlText(window_, kFileTextId), L"");
    EXPECT_EQ(ControlText(window_, kBytesTextId), L"");
    EXPECT_EQ(ControlText(window_, kTimeTextId), L"");
    // The bar counts in thousandths of the whole: 0 to 1000.
    EXPECT_EQ(BarMaximum(window_), 1000);
    EXPECT_EQ(BarPosition(window_), 0);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window_, kCancelButtonId)));
    HBITMAP banner =
        reinterpret_cast<HBITMAP>(SendDlgItemMessageW(window_, kBannerPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(testbitmaps::PixelAt(banner, 100, 10), kBannerColour);
}

TEST_F(ProgressDialogTest, FileLineAndByteCounters) {
    dialog_.SetFile(2, 5, "game.ivp");
    EXPECT_EQ(ControlText(window_, kFileTextId), L"File 2 of 5: game.ivp");

    // Counts are shown in units of 1024 bytes: 1536 / 1024 = 1.5 of 3072 / 1024 = 3.0, and the bar
    // is 1536 * 1000 / 3072 = 500.
    dialog_.SetBytes(1536, 3072);
    EXPECT_EQ(ControlText(window_, kBytesTextId), L"1.5 of 3.0");
    EXPECT_EQ(BarPosition(window_), 500);
    const std::wstring estimate = ControlText(window_, kTimeTextId);
    EXPECT_FALSE(estimate.empty());
    EXPECT_NE(estimate.find(L':'), std::wstring::npos);  // "minutes:seconds" in the test's texts
    EXPECT_TRUE(SaveScreenshot(window_, L"update-progress"));

    // Nothing done yet: the bar goes to 0 and the last estimate stays.
    SetDlgItemTextW(window_, kTimeTextId, L"earlier estimate");
    dialog_.SetBytes(0, 3072);
    EXPECT_EQ(BarPosition(window_), 0);
    EXPECT_EQ(ControlText(window_, kBytesTextId), L"0.0 of 3.0");
    EXPECT_EQ(ControlText(window_, kTimeTextId), L"earlier estimate");

    // No total: nothing changes.
    dialog_.SetBytes(2048, 0);
    EXPECT_EQ(BarPosition(window_), 0);
    EXPECT_EQ(ControlText(window_, kBytesTextId), L"0.0 of 3.0");

    // Past the total: a full bar and no estimate.
    dialog_.SetBytes(4096, 3072);
    EXPECT_EQ(BarPosition(window_), 1000);
    EXPECT_EQ(ControlText(window_, kTimeTextId), L"");
}

// Once two counts half a second apart give a speed, it follows the counters and the time left is counted
// from it; the wait before a retry is shown on the file line.
TEST_F(ProgressDialogTest, SpeedAfterHalfASecondAndTheRetryCountdown) {
    dialog_.SetBytes(0, 1024 * 1024);
    EXPECT_EQ(ControlText(window_, kBytesTextId), L"0.0 of 1024.0");
    // Longer than half a second, so the second count yields a speed.
    Sleep(600);
    dialog_.SetBytes(512 * 1024, 1024 * 1024);
    const std::wstring bytes = ControlText(window_, kBytesTextId);
    EXPECT_EQ(bytes.rfind(L"512.0 of 1024.0 - ", 0), 0u) << bytes;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), L"/s") << bytes;
    const std::wstring estimate = ControlText(window_, kTimeTextId);
    // About 512 KB in roughly 0.6 s is over 100 KB/s, so the remaining 512 KB takes under a minute
    // and the estimate starts with "0:".
    EXPECT_EQ(estimate.rfind(L"0:", 0), 0u) << "512 KB left at more than 100 KB/s: " << estimate;

    dialog_.SetRetry(4);
    EXPECT_EQ(ControlText(window_, kFileTextId), L"Retrying in 4");
}

TEST_F(ProgressDialogTest, StepsOfTheApplication) {
    // Each step is worth 100 on the bar: 5 steps give a maximum of 500, and step 2 starts at 200.
    dialog_.SetStep(2, 5);
    EXPECT_EQ(BarMaximum(window_), 500);
    EXPECT_EQ(BarPosition(window_), 200);
    SendDlgItemMessageW(window_, kProgressBarId, PBM_SETPOS, 237, 0);
    // The bar was moved to 237 by hand; percents of 0 and 100 leave it there, while 40 sets step 2
    // * 100 + 40 = 240.
    dialog_.SetStepPercent(0);
    EXPECT_EQ(BarPosition(window_), 237);
    dialog_.SetStepPercent(100);
    EXPECT_EQ(BarPosition(window_), 237);
    dialog_.SetStepPercent(40);
    EXPECT_EQ(BarPosition(window_), 240);
}

TEST_F(ProgressDialogTest, CancelButtonSetsTheFlagAndTheCloseBoxDoesNot) {
    // Cancelled is read on the class and not on the dialog object, and it starts false for the new
    // window.
    EXPECT_FALSE(PatchProgressDialog::Cancelled());
    SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(window_, WM_CLOSE, 0, 0);
    PumpWaitingMessages();
    EXPECT_TRUE(IsWindow(window_));
    EXPECT_FALSE(PatchProgressDialog::Cancelled());

    // BM_CLICK runs the Cancel button's command, which sets the flag; the window still stays up.
    SendDlgItemMessageW(window_, kCancelButtonId, BM_CLICK, 0, 0);
    EXPECT_TRUE(PatchProgressDialog::Cancelled());
    EXPECT_TRUE(IsWindow(window_));

    // A new window starts uncancelled.
    ASSERT_TRUE(dialog_.Create());
    EXPECT_FALSE(PatchProgressDialog::Cancelled());
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(ProgressDialogTest, HiddenCancelForTheApplication) {
    // Hidden for the application steps, which are not meant to be cancelled from this window.
    dialog_.HideCancel();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window_, kCancelButtonId)));
    dialog_.SetStep(0, 3);
    EXPECT_TRUE(SaveScreenshot(window_, L"update-applying"));
    // Destroy closes the window and also clears the handle that Window returns.
    dialog_.Destroy();
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(dialog_.Window(), nullptr);
}

}  // namespace
