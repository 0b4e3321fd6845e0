#pragma once
// The language dialog: the display names of the installed launcher languages in a sorted drop-down list,
// the current one preselected; OK makes the chosen one current, Cancel changes nothing.
#include <windows.h>

#include "launcher/ui/ImageWrapper.h"
#include "launcher/ui/window/Dialog.h"

inline constexpr int kSelectLanguageDialogId = 116;
inline constexpr int kSelectLanguageComboId = 1045;
inline constexpr int kSelectLanguagePromptId = 1047;
inline constexpr int kSelectLanguageBannerId = 1048;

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
