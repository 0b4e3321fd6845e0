#include "launcher/ui/SelectLanguage.h"

#include <windows.h>

#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/ui/window/Placement.h"
#include "launcher/resources/TextLabels.h"

INT_PTR SelectLanguage::Run(HWND parent) {
    return RunModal(GetModuleHandleW(nullptr), kSelectLanguageDialogId, parent);
}

BOOL SelectLanguage::OnInitDialog() {
    HWND dialog = Handle();
    CentreInWorkArea(dialog, GetParent(dialog));
    banner_.Attach(ShowLauncherBitmap(dialog, kSelectLanguageBannerId, L"480banner.bmp"));
    StringManager& strings = TheStringManager();
    // The first two labels are spelt with an upper-case category, unlike the buttons'.
    SetDlgItemTextW(dialog, kSelectLanguagePromptId, strings.Get(label::kLanguageDialogText));
    SetWindowTextW(dialog, strings.Get(label::kLanguageDialogCaption));
    SetDlgItemTextW(dialog, IDOK, strings.Get(label::kLauncherOk));
    SetDlgItemTextW(dialog, IDCANCEL, strings.Get(label::kLauncherCancel));
    combo_ = GetDlgItem(dialog, kSelectLanguageComboId);
    FillLanguages();
    return TRUE;
}

void SelectLanguage::FillLanguages() {
    const LanguageList& languages = TheLanguageList();
    const std::wstring current = languages.CurrentDisplayName();
    for (int i = 0; i < languages.Count(); ++i) {
        const wchar_t* name = languages.DisplayName(i);
        // The list sorts itself, so the answer is where the name landed.
        const LRESULT position = SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (position < 0) continue;
        // Equal display names all stand for the first language that has the name.
        const LanguageEntry* entry = languages.FindByDisplayName(name);
        SendMessageW(combo_, CB_SETITEMDATA, position, reinterpret_cast<LPARAM>(entry));
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, current.c_str(), -1) == CSTR_EQUAL)
            SendMessageW(combo_, CB_SETCURSEL, position, 0);
    }
}

void SelectLanguage::Accept() {
    const LRESULT selected = SendMessageW(combo_, CB_GETCURSEL, 0, 0);
    if (selected != CB_ERR) {
        const LRESULT data = SendMessageW(combo_, CB_GETITEMDATA, selected, 0);
        if (data != CB_ERR && data != 0) TheLanguageList().Select(reinterpret_cast<const LanguageEntry*>(data));
    }
    End(IDOK);
}

INT_PTR SelectLanguage::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK: Accept(); return TRUE;
        case IDCANCEL: End(IDCANCEL); return TRUE;  // also Escape and the close box
        default: break;
        }
    }
    if (message == WM_COMMAND || message == WM_NOTIFY || message == WM_DRAWITEM) {
        // No child here takes reflected messages over, so the dialog's default handling still follows.
        LRESULT ignored = 0;
        ReflectNotification(message, wParam, lParam, ignored);
        return FALSE;
    }
    return Dialog::HandleMessage(message, wParam, lParam);
}
