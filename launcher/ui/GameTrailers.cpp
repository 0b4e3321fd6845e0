#include "launcher/ui/GameTrailers.h"

#include <windows.h>
#include <shellapi.h>

#include "launcher/files/FileSystem.h"
#include "launcher/ui/FontWrapper.h"
#include "launcher/ui/window/ImageList.h"
#include "launcher/ui/window/Placement.h"

namespace {

struct Trailer {
    int buttonId;
    const wchar_t* strip;  // relative to the current folder, as the installation lays it out
    int frameWidth;
    const wchar_t* video;
};

constexpr Trailer kTrailers[] = {
    {kFirstTrailerButtonId, L"launcher\\thornkeepbutton.bmp", 238, L"thornkeep.wmv"},
    {kSecondTrailerButtonId, L"launcher\\ashenmerebutton.bmp", 237, L"ashenmere.wmv"},
};

void SetUpButton(CLauncherButton& button, HWND control, const Trailer& trailer, const FontWrapper& font) {
    button.SetImageList(ImageList::FromFile(trailer.strip, trailer.frameWidth).Detach());
    button.SetImages(kFrameNormal, kFramePushed, kFrameHover, kFrameDisabled);
    button.SetFont(font);
    // The strip is the button's own (not shared), so the button destroys it.
    button.SetBitmapButtonExtendedStyle(kButtonHoverMode | kButtonAutoSize);
    if (button.SubclassWindow(control)) SetWindowTextW(control, L"");
}

}  // namespace

std::wstring TrailerPath(wchar_t driveLetter, const std::wstring& file) {
    std::wstring path;
    if (driveLetter != 0) path += driveLetter;
    path += L":\\Trailers\\" + file;
    // A name too long for a 260-character path gives no path at all rather than a cut one.
    return path.size() < MAX_PATH ? path : std::wstring();
}

void PlayTrailer(const std::wstring& file) {
    PlayTrailerFromDrive(FileSystem::FindVolumeByLabel(kTrailerDiscLabel), file);
}

void PlayTrailerFromDrive(wchar_t driveLetter, const std::wstring& file) {
    const std::wstring path = TrailerPath(driveLetter, file);
    if (path.empty()) return;
    // Without the disc the path has no drive and the shell fails; nothing is reported either way.
    ShellExecuteW(nullptr, L"open", path.c_str(), L"", nullptr, SW_SHOWNORMAL);
}

INT_PTR CGameTrailers::Run(HWND parent) {
    return RunModal(GetModuleHandleW(nullptr), kGameTrailersDialogId, parent);
}

BOOL CGameTrailers::OnInitDialog() {
    HWND dialog = Handle();
    CentreInWorkArea(dialog, GetWindow(dialog, GW_OWNER));
    FontWrapper font;
    font.SetFaceName(L"Arial");
    font.SetTextColor(RGB(255, 255, 255));
    SetUpButton(firstButton_, GetDlgItem(dialog, kTrailers[0].buttonId), kTrailers[0], font);
    SetUpButton(secondButton_, GetDlgItem(dialog, kTrailers[1].buttonId), kTrailers[1], font);
    return TRUE;  // the buttons keep copies of the font; ours goes here
}

INT_PTR CGameTrailers::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        for (const Trailer& trailer : kTrailers) {
            if (id == trailer.buttonId) {
                PlayTrailer(trailer.video);
                return TRUE;
            }
        }
        if (id == IDCANCEL) {  // also Escape and the close box
            End(IDCANCEL);
            return TRUE;
        }
    }
    return Dialog::HandleMessage(message, wParam, lParam);
}
