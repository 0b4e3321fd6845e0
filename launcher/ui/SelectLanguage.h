#pragma once
// The language dialog: the display names of the installed launcher languages in a sorted drop-down list,
// the current one preselected; OK makes the chosen one current, Cancel changes nothing.
#include <windows.h>

#include "launcher/resources/ResourceIds.h"
#include "launcher/ui/ImageWrapper.h"
#include "launcher/ui/window/Dialog.h"

inline constexpr int kSelectLanguageDialogId = IDD_SELECT_LANGUAGE;
inline constexpr int kSelectLanguageComboId = IDC_LANGUAGE_COMBO;
inline constexpr int kSelectLanguagePromptId = IDC_LANGUAGE_PROMPT;
inline constexpr int kSelectLanguageBannerId = IDC_LANGUAGE_BANNER;

class SelectLanguage : public Dialog {
public:
    // Modal over parent; returns IDOK or IDCANCEL (callers look at TheLanguageList() instead).
    INT_PTR Run(HWND parent);

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void FillLanguages();
    void Accept();

    HWND combo_ = nullptr;
    ImageWrapper banner_;  // the picture the banner control shows, deleted with the dialog object
};
