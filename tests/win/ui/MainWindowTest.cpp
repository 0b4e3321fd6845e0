// The menu window created in-process from the program's dialog 106, with a small string file, real picture
// files in a launcher folder, the real game guard and real timer messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/core/Startup.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/GameTrailers.h"
#include "launcher/ui/MainWindow.h"
#include "launcher/ui/MenuSounds.h"
#include "launcher/ui/SelectLanguage.h"
#include "tests/support/HeldGameGuard.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "launcher/ui/ReplayBrowser.h"
#include "tests/win/ui/ModalDialogScript.h"
#include "tests/win/ui/TestBitmaps.h"

using enum RunState;

using namespace testbitmaps;

namespace {

constexpr wchar_t kCaption[] = L"Menu test caption";
constexpr COLORREF kBackgroundColour = RGB(40, 90, 160);
constexpr COLORREF kFrenchColour = RGB(200, 30, 90);

// The test texts of the nine buttons, in strip order.
const std::vector<std::pair<std::string, std::wstring>> kButtonTexts = {{"Launcher:Play", L"T-Play"},
                                                                        {"Launcher:CheckForUpdates", L"T-Updates"},
                                                                        {"Launcher:Readme", L"T-Readme"},
                                                                        {"Launcher:Website", L"T-Website"},
                                                                        {"Launcher:Quit", L"T-Quit"},
                                                                        {"Launcher:TechnicalSupport", L"T-Support"},
                                                                        {"Launcher:SelectLanguage", L"T-Language"},
                                                                        {"Launcher:ReplayBrowser", L"T-Replays"},
                                                                        {"Launcher:Uninstall", L"T-Uninstall"}};

// The inner panel's left edge in outer-panel coordinates: the strip's slide offset.
int InnerOffset(const MainWindow& window) {
    RECT outer = {};
    RECT inner = {};
    GetWindowRect(window.OuterPanel(), &outer);
    GetWindowRect(window.InnerPanel(), &inner);
    return inner.left - outer.left;
}

class MainWindowTest : public CleanRegistryTest {
protected:
    static void SetUpTestSuite() {
        TheApp().instance = GetModuleHandleW(nullptr);
        RegisterDialogClass();
        strings_ = std::make_unique<TempFolder>();
        auto labels = kButtonTexts;
        labels.push_back({"Launcher:Caption", kCaption});
        labels.push_back({"LanguageName:menutest_english", L"MenuEnglish"});
        labels.push_back({"LanguageName:menutest_french", L"MenuFrench"});
        ASSERT_TRUE(strings_->WriteFile(L"menutest.csf", MakeCsf(labels)));
        auto french = kButtonTexts;
        for (auto& [label, text] : french) text = L"F-" + text;
        ASSERT_TRUE(strings_->WriteFile(L"menutest_french.csf", MakeCsf(french)));
    }
    static void TearDownTestSuite() { strings_.reset(); }

    void SetUp() override {
        CleanRegistryTest::SetUp();
        // This suite's texts answer first, whatever other suites loaded.
        TheStringManager().Unload(strings_->PathOf(L"menutest.csf"));
        ASSERT_TRUE(TheStringManager().Load(strings_->PathOf(L"menutest.csf")));
        TheApp().launcherDir = dir.Path();
        TheApp().returnToUi = false;
        TheApp().animating = false;
    }
    void TearDown() override {
        window.Destroy();  // the test opened it modeless, so the test closes it
        TheApp().launcherDir.clear();
        TheApp().returnToUi = false;
        CleanRegistryTest::TearDown();
    }

    // Two languages of this suite's own in the process's list; returns the entry current before.
    static const LanguageEntry* AddTestLanguages() {
        LanguageList& languages = TheLanguageList();
        const LanguageEntry* previous = languages.Current();
        if (!languages.Contains(L"menutest_english"))
            languages.Add(L"menutest_english", strings_->PathOf(L"menutest.csf"));
        if (!languages.Contains(L"menutest_french"))
            languages.Add(L"menutest_french", strings_->PathOf(L"menutest_french.csf"));
        return previous;
    }
    static void SelectLanguageNamed(const wchar_t* name) {
        LanguageList& languages = TheLanguageList();
        languages.Select(languages.At(languages.IndexOfName(name)));
    }

    // The window as the menu shows it, but modeless so the test drives it.
    HWND Open() {
        HWND handle = window.Create(nullptr);
        if (handle != nullptr) ShowWindow(handle, SW_SHOWNA);
        return handle;
    }

    static std::unique_ptr<TempFolder> strings_;
    TempFolder dir;
    MainWindow window;
};

std::unique_ptr<TempFolder> MainWindowTest::strings_;

TEST_F(MainWindowTest, BuiltFromItsTemplateWithCaptionButtonsAndBackground) {
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\ivl.bmp", MakeBmp(800, 600, kBackgroundColour)));
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);

    EXPECT_EQ(ClassNameOf(handle), L"RTS_GAME_LAUNCHER");
    EXPECT_EQ(FindWindowW(L"RTS_GAME_LAUNCHER", nullptr), handle);
    EXPECT_EQ(WindowText(handle), kCaption);
    RECT client = {};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_NE(SendMessageW(handle, WM_GETICON, ICON_BIG, 0), 0);
    // Without an owner the window is centred in the work area.
    RECT frame = {};
    RECT area = {};
    GetWindowRect(handle, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(frame.left, area.left + (area.right - area.left - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, area.top + (area.bottom - area.top - (frame.bottom - frame.top)) / 2);

    // The background is the installation's picture, shown at its size in control 1016.
    HBITMAP shown =
        reinterpret_cast<HBITMAP>(SendDlgItemMessageW(handle, kBackgroundPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, window.Background());
    EXPECT_EQ(PixelAt(shown, 10, 10), kBackgroundColour);

    // The strip: the outer panel at its place, the inner one at the first page, nine buttons 133 pixels apart.
    RECT outer = {};
    GetWindowRect(window.OuterPanel(), &outer);
    MapWindowPoints(nullptr, handle, reinterpret_cast<POINT*>(&outer), 2);
    EXPECT_EQ(outer.left, 73);
    EXPECT_EQ(outer.top, 536);
    EXPECT_EQ(outer.right, 728);
    EXPECT_EQ(outer.bottom, 571);
    EXPECT_EQ(InnerOffset(window), 0);
    for (int i = 0; i < kMenuButtonCount; ++i) {
        HWND button = window.MenuButton(i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(GetParent(button), window.InnerPanel());
        EXPECT_EQ(GetDlgCtrlID(button), static_cast<int>(kMenuCommandTable[i].command));
        EXPECT_EQ(WindowText(button), kButtonTexts[i].second);
        EXPECT_TRUE(IsWindowEnabled(button)) << i;
        RECT place = {};
        GetWindowRect(button, &place);
        MapWindowPoints(nullptr, window.InnerPanel(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, 133 * i);
        EXPECT_EQ(place.top, 0);
    }

    // The first page is shown: only the right arrow can be used.
    EXPECT_EQ(GetParent(window.LeftArrow()), handle);
    EXPECT_EQ(GetDlgCtrlID(window.LeftArrow()), 2200);
    EXPECT_EQ(GetDlgCtrlID(window.RightArrow()), 2201);
    EXPECT_FALSE(IsWindowEnabled(window.LeftArrow()));
    EXPECT_TRUE(IsWindowEnabled(window.RightArrow()));
    EXPECT_EQ(window.LeftArrowObject().CurrentFrame(), kFrameDisabled);
    EXPECT_EQ(window.RightArrowObject().CurrentFrame(), kFrameNormal);
    EXPECT_FALSE(TheApp().animating);
}

TEST_F(MainWindowTest, ButtonsShareTheMenuStripAndEachArrowHasItsOwn) {
    ASSERT_NE(Open(), nullptr);
    const HIMAGELIST shared = window.MenuButtonObject(0).GetImageList();
    ASSERT_NE(shared, nullptr);
    int frameWidth = 0;
    int frameHeight = 0;
    ImageList_GetIconSize(shared, &frameWidth, &frameHeight);
    EXPECT_EQ(frameWidth, 122);
    EXPECT_EQ(frameHeight, 35);
    for (int i = 0; i < kMenuButtonCount; ++i) {
        const CLauncherButton& button = window.MenuButtonObject(i);
        EXPECT_EQ(button.GetImageList(), shared) << i;
        EXPECT_EQ(button.GetBitmapButtonExtendedStyle(), 25u) << i;  // hover mode, frame-sized, shared strip
        EXPECT_TRUE(button.PlaysClickSound()) << i;
        ASSERT_NE(button.GetFont(), nullptr);
        EXPECT_STREQ(button.GetFont()->LogFont().lfFaceName, L"Arial");
        EXPECT_EQ(button.GetFont()->TextColor(), RGB(255, 255, 255));
    }
    for (const CLauncherButton* arrow : {&window.LeftArrowObject(), &window.RightArrowObject()}) {
        ASSERT_NE(arrow->GetImageList(), nullptr);
        EXPECT_NE(arrow->GetImageList(), shared);
        EXPECT_EQ(arrow->GetBitmapButtonExtendedStyle(), 9u);  // the arrow destroys its own strip
        EXPECT_FALSE(arrow->PlaysClickSound());
        RECT size = {};
        GetClientRect(arrow->Handle(), &size);
        EXPECT_EQ(size.right, 35);
        EXPECT_EQ(size.bottom, 35);
    }
    EXPECT_NE(window.LeftArrowObject().GetImageList(), window.RightArrowObject().GetImageList());
}

TEST_F(MainWindowTest, WithoutAPictureTheBackgroundIsEmpty) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(window.Background(), nullptr);
    EXPECT_EQ(SendDlgItemMessageW(window.Handle(), kBackgroundPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

// Sends one tick of the slide timer and returns the strip's offset afterwards.
int Tick(const MainWindow& window) {
    SendMessageW(window.Handle(), WM_TIMER, kSlideTimer, 0);
    return InnerOffset(window);
}

TEST_F(MainWindowTest, TimerTicksSlideTheStripThereAndBackWithTheArrowsFollowing) {
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    KillTimer(handle, kSlideTimer);  // only the ticks this test sends move the strip
    const int soundsBefore = TheMenuSounds().SoundsStarted();

    SendMessageW(handle, WM_COMMAND, kRightArrowCommand, reinterpret_cast<LPARAM>(window.RightArrow()));
    EXPECT_TRUE(TheApp().animating);
    EXPECT_EQ(TheMenuSounds().LastSound(), kSlideSoundId);
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), soundsBefore + 1);

    std::vector<int> there;
    for (int move = 0; move < 42; ++move) there.push_back(Tick(window));
    const std::vector<int> thereStart = {-10, -56, -101, -143, -183};
    EXPECT_EQ(std::vector<int>(there.begin(), there.begin() + 5), thereStart);
    EXPECT_EQ(there[40], -664);
    EXPECT_EQ(there[41], -665);
    // A second click during the slide changes nothing.
    SendMessageW(handle, WM_COMMAND, kRightArrowCommand, 0);
    EXPECT_EQ(TheMenuSounds().SoundsStarted(), soundsBefore + 1);
    // The arrows change one tick after the last move.
    EXPECT_TRUE(IsWindowEnabled(window.RightArrow()));
    EXPECT_FALSE(IsWindowEnabled(window.LeftArrow()));
    EXPECT_TRUE(TheApp().animating);
    EXPECT_EQ(Tick(window), -665);
    EXPECT_FALSE(IsWindowEnabled(window.RightArrow()));
    EXPECT_TRUE(IsWindowEnabled(window.LeftArrow()));
    EXPECT_FALSE(TheApp().animating);

    // On the second page the right arrow does nothing, however long the timer runs.
    SendMessageW(handle, WM_COMMAND, kRightArrowCommand, 0);
    EXPECT_EQ(Tick(window), -665);
    EXPECT_FALSE(TheApp().animating);

    SendMessageW(handle, WM_COMMAND, kLeftArrowCommand, 0);
    std::vector<int> back;
    for (int move = 0; move < 42; ++move) back.push_back(Tick(window));
    const std::vector<int> backStart = {-655, -609, -564, -522, -482};
    EXPECT_EQ(std::vector<int>(back.begin(), back.begin() + 5), backStart);
    EXPECT_EQ(back[40], -1);
    EXPECT_EQ(back[41], 0);
    EXPECT_FALSE(IsWindowEnabled(window.RightArrow()));
    EXPECT_EQ(Tick(window), 0);
    EXPECT_TRUE(IsWindowEnabled(window.RightArrow()));
    EXPECT_FALSE(IsWindowEnabled(window.LeftArrow()));
}

TEST_F(MainWindowTest, TheWindowsOwnTimerCarriesTheSlideToTheSecondPage) {
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    SendMessageW(handle, WM_COMMAND, kRightArrowCommand, 0);
    // Pump until the slide has finished; the limit only keeps a broken timer from hanging the test.
    const DWORD start = GetTickCount();
    while (IsWindowEnabled(window.RightArrow()) && GetTickCount() - start < 10000) {
        PumpWaitingMessages();
        Sleep(5);
    }
    EXPECT_FALSE(IsWindowEnabled(window.RightArrow()));
    EXPECT_TRUE(IsWindowEnabled(window.LeftArrow()));
    EXPECT_EQ(InnerOffset(window), -665);
}

struct EndingCase {
    const char* name;
    UINT message;
    UINT command;     // for WM_COMMAND
    RunState result;  // the run state the window ends with; Menu: it stays open
    bool returnToUi;
};

class MainWindowEnding : public MainWindowTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(MainWindowEnding, CommandsEndTheWindowWithTheirRunState) {
    const EndingCase& c = GetParam();
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(IsWindowVisible(handle));
    SendMessageW(handle, c.message, c.message == WM_COMMAND ? c.command : 0, 0);
    EXPECT_EQ(window.Result(), c.result);
    EXPECT_EQ(TheApp().returnToUi, c.returnToUi);
    EXPECT_EQ(IsWindowVisible(handle) != FALSE, c.result == Menu);  // an ended modeless window is hidden
}

INSTANTIATE_TEST_SUITE_P(Menu, MainWindowEnding,
                         ::testing::Values(EndingCase{"Play", WM_COMMAND, kPlayCommand, Launch, true},
                                           EndingCase{"CheckForUpdates", WM_COMMAND, kCheckForUpdatesCommand,
                                                      CheckForUpdates, false},
                                           EndingCase{"Quit", WM_COMMAND, kQuitCommand, Exit, false},
                                           EndingCase{"Uninstall", WM_COMMAND, kUninstallCommand, Uninstall, false},
                                           EndingCase{"CloseBox", WM_CLOSE, 0, Exit, false},
                                           EndingCase{"EscapeKeepsItOpen", WM_COMMAND, IDCANCEL, Menu, false},
                                           EndingCase{"UnknownCommandKeepsItOpen", WM_COMMAND, 2150, Menu, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the modal run's helper saw when it found the menu.
struct ModalVisit {
    UINT message = 0;
    WPARAM wParam = 0;
    HWND found = nullptr;
    bool returnToUiWhenOpen = true;
    bool wasForeground = false;
};
ModalVisit visit;

// A thread timer runs inside the dialog's own modal loop: it finds the menu by its class and ends it.
void CALLBACK EndMenuFromOutside(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND menu = FindWindowW(L"RTS_GAME_LAUNCHER", nullptr);
    if (menu == nullptr || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, timer);
    visit.found = menu;
    visit.returnToUiWhenOpen = TheApp().returnToUi;
    visit.wasForeground = GetForegroundWindow() == menu;
    PostMessageW(menu, visit.message, visit.wParam, 0);
}

TEST_F(MainWindowTest, ModalRunReturnsPlayAndCloseAsRunStates) {
    // Coming back from a game: the flag is cleared when the menu opens, and set again by Play.
    TheApp().returnToUi = true;
    visit = ModalVisit{WM_COMMAND, kPlayCommand};
    SetTimer(nullptr, 0, 20, EndMenuFromOutside);
    EXPECT_EQ(MainWindow::Run(), Launch);
    EXPECT_NE(visit.found, nullptr);
    EXPECT_FALSE(visit.returnToUiWhenOpen);
    EXPECT_TRUE(visit.wasForeground);
    EXPECT_TRUE(TheApp().returnToUi);
    EXPECT_FALSE(IsWindow(visit.found));  // the modal window is gone after the run

    TheApp().returnToUi = false;
    visit = ModalVisit{WM_CLOSE, 0};
    SetTimer(nullptr, 0, 20, EndMenuFromOutside);
    EXPECT_EQ(RunMainWindow(), Exit);
    EXPECT_NE(visit.found, nullptr);
    EXPECT_FALSE(TheApp().returnToUi);
}

TEST_F(MainWindowTest, PlayAndReplaysFollowTheGameGuard) {
    HeldGameGuard guard;
    ASSERT_TRUE(guard.Held());
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    auto expectAvailable = [&](bool available) {
        for (int i = 0; i < kMenuButtonCount; ++i) {
            const bool followsGuard = i == kPlayButtonIndex || i == kReplayButtonIndex;
            EXPECT_EQ(IsWindowEnabled(window.MenuButton(i)) != FALSE, followsGuard ? available : true)
                << "button " << i;
        }
    };
    expectAvailable(false);  // a game runs while the menu opens

    guard.Release();
    SendMessageW(handle, WM_TIMER, kGuardTimer, 0);
    expectAvailable(true);

    HeldGameGuard another;
    ASSERT_TRUE(another.Held());
    SendMessageW(handle, WM_TIMER, kGuardTimer, 0);
    expectAvailable(false);

    another.Release();
    SendMessageW(handle, WM_TIMER, kGuardTimer, 0);
    expectAvailable(true);
}

TEST_F(MainWindowTest, ReLocalisingRetitlesTheButtonsAndReloadsTheBackground) {
    ASSERT_TRUE(dir.WriteFile(L"Launcher\\ivl.bmp", MakeBmp(80, 60, kBackgroundColour)));
    ASSERT_TRUE(dir.WriteFile(L"launcher\\menutest_french_ivl.bmp", MakeBmp(80, 60, kFrenchColour)));
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    HBITMAP firstBackground = window.Background();
    ASSERT_EQ(PixelAt(firstBackground, 5, 5), kBackgroundColour);
    const std::wstring captionBefore = WindowText(handle);

    const LanguageEntry* previous = AddTestLanguages();
    SelectLanguageNamed(L"menutest_french");
    ASSERT_TRUE(TheLanguageList().LanguageChanged());
    window.Relocalize();

    for (int i = 0; i < kMenuButtonCount; ++i) {
        EXPECT_EQ(WindowText(window.MenuButton(i)), L"F-" + kButtonTexts[i].second) << i;
    }
    HBITMAP shown =
        reinterpret_cast<HBITMAP>(SendDlgItemMessageW(handle, kBackgroundPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(shown, window.Background());
    EXPECT_EQ(PixelAt(shown, 5, 5), kFrenchColour);
    EXPECT_EQ(GetObjectType(firstBackground), 0u);  // the earlier background is deleted: one live bitmap
    EXPECT_EQ(WindowText(handle), captionBefore);   // the caption keeps its text
    EXPECT_EQ(WindowText(window.LeftArrow()), L"");
    TheLanguageList().Select(previous);  // the rest of the program keeps its language
}

// Chooses a language in the language dialog by its display name and accepts, or cancels.
void ChooseInLanguageDialog(HWND dialog, const wchar_t* displayName) {
    if (displayName != nullptr) {
        HWND combo = GetDlgItem(dialog, kSelectLanguageComboId);
        const LRESULT item =
            SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(displayName));
        SendMessageW(combo, CB_SETCURSEL, item, 0);
    }
    const int button = displayName != nullptr ? IDOK : IDCANCEL;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

TEST_F(MainWindowTest, LanguageDialogRetitlesTheButtonsOnceALanguageWasChanged) {
    const LanguageEntry* previous = AddTestLanguages();
    SelectLanguageNamed(L"menutest_english");
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(WindowText(window.MenuButton(0)), L"T-Play");

    {
        ModalDialogScript script([](HWND dialog) { ChooseInLanguageDialog(dialog, L"MenuFrench"); });
        SendMessageW(handle, WM_COMMAND, kLanguageCommand, 0);
    }
    ASSERT_EQ(TheLanguageList().Current()->name, L"menutest_french");
    for (int i = 0; i < kMenuButtonCount; ++i) {
        EXPECT_EQ(WindowText(window.MenuButton(i)), L"F-" + kButtonTexts[i].second) << i;
    }

    // The change flag stays set, so a cancelled dialog retitles the buttons again.
    SetWindowTextW(window.MenuButton(3), L"stale");
    {
        ModalDialogScript script([](HWND dialog) { ChooseInLanguageDialog(dialog, nullptr); });
        SendMessageW(handle, WM_COMMAND, kLanguageCommand, 0);
    }
    EXPECT_EQ(WindowText(window.MenuButton(3)), L"F-T-Website");
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(window.Result(), Menu);
    TheLanguageList().Select(previous);
}

struct DialogCase {
    const char* name;
    UINT command;
    int controlInDialog;  // a control that identifies the dialog
    int closeWith;        // the button that closes it
};

class MainWindowDialogs : public MainWindowTest, public ::testing::WithParamInterface<DialogCase> {};

// The trailers command (which only comes from outside) and a cancelled replay browser open their dialog
// over the menu and leave the menu open.
TEST_P(MainWindowDialogs, OpensTheDialogAndStaysOpenAfterIt) {
    const DialogCase& c = GetParam();
    HWND handle = Open();
    ASSERT_NE(handle, nullptr);
    bool recognised = false;
    {
        ModalDialogScript script([&](HWND dialog) {
            recognised = GetDlgItem(dialog, c.controlInDialog) != nullptr;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.closeWith, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, c.closeWith)));
        });
        SendMessageW(handle, WM_COMMAND, c.command, 0);
        // The script's thread ends when the dialog has gone.
    }
    EXPECT_TRUE(recognised);
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(window.Result(), Menu);
    EXPECT_FALSE(TheApp().returnToUi);
}

INSTANTIATE_TEST_SUITE_P(Menu, MainWindowDialogs,
                         ::testing::Values(DialogCase{"Trailers", kTrailersCommand, kFirstTrailerButtonId, IDCANCEL},
                                           DialogCase{"CancelledReplayBrowser", kReplayBrowserCommand, kReplayListId,
                                                      kReplayCancelId}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
