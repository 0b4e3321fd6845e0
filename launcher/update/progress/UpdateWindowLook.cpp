/*
 * Sets an update window's caption, optional label text and small icon, then shows it.
 * SetUpdateWindowLook only sets the window's look. ShowUpdateWindow makes the window visible,
 * brings it forward and pumps pending messages so it paints before the caller starts work.
 */
#include "launcher/update/progress/UpdateWindowLook.h"

#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/resources/ResourceIds.h"
#include "launcher/text/StringManager.h"
#include "launcher/resources/TextLabels.h"

namespace {

constexpr int kLauncherIconId = IDI_LAUNCHER;

}  // namespace

void SetUpdateWindowLook(HWND window, StringManager& texts, const char* textLabel, int textId) {
    SetWindowTextW(window, texts.Get(label::kLauncherCaption));
    if (textLabel) SetDlgItemTextW(window, textId, texts.Get(textLabel));
    // A shared icon: the system keeps it, the window never deletes it.
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kLauncherIconId), IMAGE_ICON,
                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    // If the icon cannot be loaded, the window keeps whatever small icon it had.
    if (icon) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void ShowUpdateWindow(HWND window) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    PumpMessages();
}
