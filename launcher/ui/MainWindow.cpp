// The menu window: background, buttons on two sliding pages, the commands and the three timers.
#include "launcher/ui/MainWindow.h"

#include <shellapi.h>

#include "launcher/app/Guards.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/files/FileSystem.h"
#include "launcher/install/GameConfig.h"
#include "launcher/resources/ResourceIds.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/GameTrailers.h"
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/ui/MenuSounds.h"
#include "launcher/ui/ReplayBrowser.h"
#include "launcher/ui/SelectLanguage.h"
#include "launcher/ui/window/Placement.h"

using enum RunState;

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;

// Image strips of the program: frames of the menu buttons and of the two arrows.
constexpr int kMenuStripId = IDB_STRIP_MENU;
constexpr int kLeftStripId = IDB_STRIP_LEFT;
constexpr int kRightStripId = IDB_STRIP_RIGHT;
constexpr int kMenuFrameWidth = 122;
constexpr int kArrowFrameWidth = 35;

// Geometry of the strip in client pixels: the outer panel shows 655 pixels of the inner one, whose buttons
// stand 133 pixels apart.
constexpr RECT kOuterPanelRect = {73, 536, 728, 571};
constexpr RECT kInnerPanelRect = {0, 0, 1331, 35};
constexpr int kButtonPitch = 133;
constexpr int kButtonWidth = 122;
constexpr int kButtonHeight = 35;
constexpr RECT kLeftArrowRect = {25, 536, 60, 571};
constexpr RECT kRightArrowRect = {740, 536, 775, 571};

// Menu buttons: hover mode, one frame large, the window's strip shared. Arrows own their strips.
constexpr DWORD kMenuButtonStyle = kButtonHoverMode | kButtonAutoSize | kButtonSharedStrip;
constexpr DWORD kArrowButtonStyle = kButtonHoverMode | kButtonAutoSize;

constexpr UINT kSlideInterval = 18;
constexpr UINT kHoverInterval = 100;
constexpr UINT kGuardInterval = 500;

HINSTANCE LauncherModule() {
    auto* instance = static_cast<HINSTANCE>(TheApp().instance);
    return instance != nullptr ? instance : GetModuleHandleW(nullptr);
}

// Documents, the web site and the help page go to the shell; a target it cannot open is not reported.
void OpenThroughShell(const wchar_t* target) {
    ShellExecuteW(nullptr, L"open", target, L"", nullptr, SW_SHOWNORMAL);
}

RECT MenuButtonRect(int index) {
    const int left = kButtonPitch * index;
    return {left, 0, left + kButtonWidth, kButtonHeight};
}

}  // namespace

RunState RunMainWindow() {
    return MainWindow::Run();
}

MainWindow::MainWindow() : result_(Menu) {}

MainWindow::~MainWindow() {
    // The picture control never deletes what it shows; the window does.
    if (background_ != nullptr) DeleteObject(background_);
}

RunState MainWindow::Run() {
    MainWindow window;
    return window.ShowModal(GetActiveWindow());
}

RunState MainWindow::ShowModal(HWND parent) {
    RunModal(LauncherModule(), kMainWindowDialogId, parent);
    return result_;
}

HWND MainWindow::Create(HWND parent) {
    return CreateModeless(LauncherModule(), kMainWindowDialogId, parent);
}

BOOL MainWindow::OnInitDialog() {
    LoadBackground();
    const auto icon = reinterpret_cast<LPARAM>(LoadIconW(LauncherModule(), MAKEINTRESOURCEW(kMainWindowIconId)));
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, icon);
    SizeAndCentre();
    BuildMenu();
    // Back from a game started here: the player should see the menu at once, not behind other windows.
    if (TheApp().returnToUi) {
        TheApp().returnToUi = false;
        SetForegroundWindow(Handle());
    }
    SetTimer(Handle(), kHoverTimer, kHoverInterval, nullptr);
    SetTimer(Handle(), kGuardTimer, kGuardInterval, nullptr);
    return TRUE;
}

void MainWindow::LoadBackground() {
    HBITMAP previous = background_;
    background_ = ShowLauncherBitmap(Handle(), kBackgroundPictureId, L"ivl.bmp");
    if (previous != nullptr && previous != background_) DeleteObject(previous);
}

// The client area is 800 x 600 whatever frame the system draws around it.
void MainWindow::SizeAndCentre() {
    RECT frame = {};
    RECT client = {};
    GetWindowRect(Handle(), &frame);
    GetClientRect(Handle(), &client);
    const int width = kClientWidth + (frame.right - frame.left) - (client.right - client.left);
    const int height = kClientHeight + (frame.bottom - frame.top) - (client.bottom - client.top);
    SetWindowPos(Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreInWorkArea(Handle(), GetWindow(Handle(), GW_OWNER));
}

void MainWindow::BuildMenu() {
    SetWindowTextW(Handle(), TheStringManager().Get(label::kLauncherCaption));
    font_.SetFaceName(L"Arial");
    font_.SetTextColor(RGB(255, 255, 255));

    HINSTANCE module = LauncherModule();
    menuStrip_ = ImageList::FromResource(module, kMenuStripId, kMenuFrameWidth);
    ImageList leftStrip = ImageList::FromResource(module, kLeftStripId, kArrowFrameWidth);
    ImageList rightStrip = ImageList::FromResource(module, kRightStripId, kArrowFrameWidth);

    motion_ = SlideMotion();
    SetTimer(Handle(), kSlideTimer, kSlideInterval, nullptr);

    outerRect_ = kOuterPanelRect;
    innerRect_ = kInnerPanelRect;
    outerPanel_.Create(Handle(), outerRect_, L"Outer Panel");
    innerPanel_.Create(outerPanel_.Handle(), innerRect_, L"Inner Panel");

    for (int i = 0; i < kMenuButtonCount; ++i) {
        const MenuCommandEntry& entry = kMenuCommandTable[i];
        CLauncherButton& button = menuButtons_[i];
        button.Create(innerPanel_.Handle(), MenuButtonRect(i), entry.command, TheStringManager().Get(entry.label),
                      menuStrip_.Handle(), false, true);
        button.SetFont(font_);
        button.SetBitmapButtonExtendedStyle(kMenuButtonStyle);
    }

    CreateArrow(leftArrow_, kLeftArrowRect, kLeftArrowCommand, leftStrip);
    EnableWindow(leftArrow_.Handle(), FALSE);  // the first page is shown
    CreateArrow(rightArrow_, kRightArrowRect, kRightArrowCommand, rightStrip);

    if (IsGameGuardPresent()) {
        EnableWindow(menuButtons_[kPlayButtonIndex].Handle(), FALSE);
        EnableWindow(menuButtons_[kReplayButtonIndex].Handle(), FALSE);
    }
    TheApp().animating = false;
}

// The arrow owns its strip from here on and destroys it with itself.
void MainWindow::CreateArrow(CLauncherButton& arrow, const RECT& rect, UINT command, ImageList& strip) {
    if (arrow.Create(Handle(), rect, command, L"", strip.Handle(), true, true) == nullptr) return;
    strip.Detach();
    arrow.SetFont(font_);
    arrow.SetBitmapButtonExtendedStyle(kArrowButtonStyle);
}

INT_PTR MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (OnCommand(LOWORD(wParam))) return TRUE;
        break;
    case WM_CLOSE:
        Finish(Exit, kQuitCommand);  // the close box and Alt+F4 are Quit
        return TRUE;
    case WM_TIMER:
        switch (wParam) {
        case kSlideTimer: SlideStep(); return TRUE;
        case kHoverTimer: TheMenuSounds().ResetHover(); return TRUE;
        case kGuardTimer: FollowGameGuard(); return TRUE;
        default: break;
        }
        break;
    case WM_DESTROY:
        KillTimer(Handle(), kSlideTimer);
        KillTimer(Handle(), kHoverTimer);
        KillTimer(Handle(), kGuardTimer);
        TheApp().animating = false;  // a window closed mid-slide must not leave hover suppressed
        break;
    default: break;
    }
    // Everything else: the sending control may answer its own notification, then default dialog handling
    // follows (so Escape, which sends IDCANCEL, does not end the window).
    LRESULT ignored = 0;
    ReflectNotification(message, wParam, lParam, ignored);
    return FALSE;
}

bool MainWindow::OnCommand(UINT command) {
    switch (command) {
    case kPlayCommand:
        TheApp().returnToUi = true;
        Finish(Launch, kPlayCommand);
        return true;
    case kCheckForUpdatesCommand: Finish(CheckForUpdates, kCheckForUpdatesCommand); return true;
    case kReadmeCommand: OpenThroughShell(TheGameConfig().Readme()); return true;
    case kWebsiteCommand: OpenThroughShell(TheStringManager().Get(label::kLauncherUrl)); return true;
    case kQuitCommand: Finish(Exit, kQuitCommand); return true;
    case kSupportCommand: OpenSupport(); return true;
    case kLanguageCommand: ChooseLanguage(); return true;
    case kUninstallCommand: Finish(Uninstall, kUninstallCommand); return true;
    case kTrailersCommand: {
        CGameTrailers trailers;
        trailers.Run(GetActiveWindow());
        return true;
    }
    case kReplayBrowserCommand: BrowseReplays(); return true;
    case kLeftArrowCommand: StartSlide(1); return true;
    case kRightArrowCommand: StartSlide(-1); return true;
    default: return false;
    }
}

void MainWindow::Finish(RunState result, UINT endCode) {
    result_ = result;
    End(endCode);
}

void MainWindow::StartSlide(int direction) {
    if (!motion_.Start(direction)) return;  // already there, or still on the way
    TheApp().animating = true;
    TheMenuSounds().PlaySlide();
}

// One tick of timer 1. The finishing check comes first, so the arrows change one tick after the last move.
void MainWindow::SlideStep() {
    const SlideTick tick = motion_.Tick(outerRect_.right - outerRect_.left);
    if (tick.finished) {
        TheApp().animating = false;
        EnableWindow(leftArrow_.Handle(), motion_.LeftArrowEnabled());
        EnableWindow(rightArrow_.Handle(), motion_.RightArrowEnabled());
        for (HWND arrow : {leftArrow_.Handle(), rightArrow_.Handle()}) {
            RECT area = {};
            if (arrow == nullptr || !GetWindowRect(arrow, &area)) continue;
            MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&area), 2);
            InvalidateRect(Handle(), &area, TRUE);
        }
    }
    if (tick.moved) {
        MoveWindow(innerPanel_.Handle(), innerRect_.left + tick.offset, innerRect_.top,
                   innerRect_.right - innerRect_.left, innerRect_.bottom - innerRect_.top, TRUE);
    }
}

// Play and the replays stay unavailable while a launcher follows a running game.
void MainWindow::FollowGameGuard() {
    const BOOL enable = IsGameGuardPresent() ? FALSE : TRUE;
    EnableWindow(menuButtons_[kPlayButtonIndex].Handle(), enable);
    EnableWindow(menuButtons_[kReplayButtonIndex].Handle(), enable);
}

void MainWindow::OpenSupport() {
    if (FileSystem::PathExists(kLocalSupportFile))
        OpenThroughShell(kLocalSupportFile);
    else
        OpenThroughShell(kSupportWebPage);
}

// The language list's change flag stays set once a language was changed, so every later run of the dialog
// retitles the buttons again, which is harmless.
void MainWindow::ChooseLanguage() {
    SelectLanguage dialog;
    dialog.Run(GetActiveWindow());
    if (TheLanguageList().LanguageChanged()) Relocalize();
}

void MainWindow::BrowseReplays() {
    CReplayBrowser browser;
    if (!browser.Run(GetActiveWindow())) return;  // cancelled: the menu stays open
    TheApp().returnToUi = true;
    Finish(Launch, kReplayBrowserCommand);
}

void MainWindow::Relocalize() {
    for (int i = 0; i < kMenuButtonCount; ++i) {
        SetWindowTextW(menuButtons_[i].Handle(), TheStringManager().Get(kMenuCommandTable[i].label));
    }
    LoadBackground();
    InvalidateRect(Handle(), nullptr, TRUE);
}
