#pragma once
// The launcher's menu: an 800 x 600 picture with a strip of nine glowing buttons along its bottom edge that
// slides between two pages under two arrow buttons. A button either ends the window with the run state to go
// on with (play, check for updates, uninstall, quit) or does its work on the spot (read-me, web site,
// support page, language, replays).
#include <windows.h>

#include <array>
#include <memory>

#include "launcher/resources/ResourceIds.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/ui/FontWrapper.h"
#include "launcher/ui/LauncherButton.h"
#include "launcher/ui/Panel.h"
#include "launcher/ui/SlideMath.h"
#include "launcher/ui/window/Dialog.h"
#include "launcher/ui/window/ImageList.h"
#include "launcher/resources/TextLabels.h"

inline constexpr int kMainWindowDialogId = IDD_MAIN_WINDOW;
inline constexpr int kBackgroundPictureId = IDC_MAIN_BACKGROUND;
inline constexpr int kMainWindowIconId = IDI_LAUNCHER;

// Commands of the menu.
inline constexpr UINT kPlayCommand = 2100;
inline constexpr UINT kCheckForUpdatesCommand = 2101;
inline constexpr UINT kReadmeCommand = 2102;
inline constexpr UINT kWebsiteCommand = 2103;
inline constexpr UINT kQuitCommand = 2104;
inline constexpr UINT kSupportCommand = 2105;
inline constexpr UINT kLanguageCommand = 2106;
inline constexpr UINT kUninstallCommand = 2107;
inline constexpr UINT kTrailersCommand = 2108;  // no control sends it; it may come from outside
inline constexpr UINT kReplayBrowserCommand = 2109;
inline constexpr UINT kLeftArrowCommand = 2200;
inline constexpr UINT kRightArrowCommand = 2201;

// Timers of the window.
inline constexpr UINT_PTR kSlideTimer = 1;  // every 18 ms: one move of the sliding strip
inline constexpr UINT_PTR kHoverTimer = 2;  // every 100 ms: the hover sound may play again
inline constexpr UINT_PTR kGuardTimer = 3;  // every 500 ms: play and replays follow the game guard

// The local help page, relative to the launcher folder, and the maker's page used without it.
inline constexpr wchar_t kLocalSupportFile[] = L"Support\\QV Help\\Brightmoor_Technical_Support.htm";
inline constexpr wchar_t kSupportWebPage[] = L"https://www.brightmoor.example/support";

struct MenuCommandEntry {
    UINT command;
    const char* label;
};

// The nine menu buttons in strip order: the first five form the first page, the last four the second.
inline constexpr int kMenuButtonCount = 9;
inline constexpr std::array<MenuCommandEntry, kMenuButtonCount> kMenuCommandTable = {{
    {kPlayCommand, label::kLauncherPlay},
    {kCheckForUpdatesCommand, label::kLauncherCheckForUpdates},
    {kReadmeCommand, label::kLauncherReadme},
    {kWebsiteCommand, label::kLauncherWebsite},
    {kQuitCommand, label::kLauncherQuit},
    {kSupportCommand, label::kLauncherTechnicalSupport},
    {kLanguageCommand, label::kLauncherSelectLanguage},
    {kReplayBrowserCommand, label::kLauncherReplayBrowser},
    {kUninstallCommand, label::kLauncherUninstall},
}};
inline constexpr int kPlayButtonIndex = 0;
inline constexpr int kReplayButtonIndex = 7;

class MainWindow : public Dialog {
public:
    MainWindow();
    ~MainWindow() override;

    // Shows the menu modally over the active window and returns the run state to go on with:
    // Launch, Exit, Uninstall or CheckForUpdates.
    static RunState Run();

    // Modal over parent; the window's result.
    RunState ShowModal(HWND parent);
    // Modeless, for callers that drive the window themselves; ending it hides it.
    HWND Create(HWND parent);

    RunState Result() const { return result_; }
    HWND MenuButton(int index) const { return menuButtons_[index].Handle(); }
    const CLauncherButton& MenuButtonObject(int index) const { return menuButtons_[index]; }
    const CLauncherButton& LeftArrowObject() const { return leftArrow_; }
    const CLauncherButton& RightArrowObject() const { return rightArrow_; }
    HWND LeftArrow() const { return leftArrow_.Handle(); }
    HWND RightArrow() const { return rightArrow_.Handle(); }
    HWND OuterPanel() const { return outerPanel_.Handle(); }
    HWND InnerPanel() const { return innerPanel_.Handle(); }
    HBITMAP Background() const { return background_; }
    const SlideMotion& Motion() const { return motion_; }

    // New texts for the nine buttons and the background of the current language.
    void Relocalize();

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void LoadBackground();
    void SizeAndCentre();
    void BuildMenu();
    void CreateArrow(CLauncherButton& arrow, const RECT& rect, UINT command, ImageList& strip);
    void SlideStep();
    void FollowGameGuard();
    bool OnCommand(UINT command);
    void Finish(RunState result, UINT endCode);
    void StartSlide(int direction);
    void OpenSupport();
    void ChooseLanguage();
    void BrowseReplays();

    RunState result_;
    HBITMAP background_ = nullptr;
    FontWrapper font_;
    ImageList menuStrip_;  // shared by the nine menu buttons
    ImageList leftStrip_;  // handed over to the arrow that shows it
    ImageList rightStrip_;
    CPanel outerPanel_;
    CPanel innerPanel_;
    RECT outerRect_ = {};
    RECT innerRect_ = {};
    std::array<CLauncherButton, kMenuButtonCount> menuButtons_;
    CLauncherButton leftArrow_;
    CLauncherButton rightArrow_;
    SlideMotion motion_;
};

// The menu run state's work: MainWindow::Run.
RunState RunMainWindow();
