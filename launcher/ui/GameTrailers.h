#pragma once
// The trailers dialog: two picture buttons, each opening a trailer video from the game disc through the
// shell. The dialog is not localised.
#include <windows.h>

#include <string>

#include "launcher/resources/ResourceIds.h"
#include "launcher/ui/LauncherButton.h"
#include "launcher/ui/window/Dialog.h"

inline constexpr int kGameTrailersDialogId = IDD_GAME_TRAILERS;
inline constexpr int kFirstTrailerButtonId = IDC_TRAILER_FIRST;
inline constexpr int kSecondTrailerButtonId = IDC_TRAILER_SECOND;
inline constexpr wchar_t kTrailerDiscLabel[] = L"IVL3EP1";

// The disc's trailer path for a video file, e.g. "E:\Trailers\thornkeep.wmv"; without a disc (letter 0) the
// path has no drive letter (":\Trailers\thornkeep.wmv") and names nothing.
std::wstring TrailerPath(wchar_t driveLetter, const std::wstring& file);
// Asks the shell to open the trailer from the volume labelled "IVL3EP1". Failures are silent.
void PlayTrailer(const std::wstring& file);
// The same from the given drive letter (0: no disc found), which PlayTrailer looks up first.
void PlayTrailerFromDrive(wchar_t driveLetter, const std::wstring& file);

class CGameTrailers : public Dialog {
public:
    INT_PTR Run(HWND parent);  // modal; the result is not used

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    // Each button owns the strip it shows and destroys it.
    CLauncherButton firstButton_;
    CLauncherButton secondButton_;
};
