#include <windows.h>

#include "support/HelperMessage.h"
#include "support/InstalledFolder.h"

// A message box of its own (the helper has no window), in the player's language: the player's own
// "Language" setting, else the one the installer chose.
void ShowHelperMessage(HelperMessage message, const std::wstring& details) {
    std::wstring language = MainKeyText(L"Language", true);
    if (language.empty()) language = MainKeyText(L"Language");
    std::wstring text = HelperMessageText(message, language);
    if (!details.empty()) text += L"\n\n" + details;
    MessageBoxW(nullptr, text.c_str(), HelperMessageCaption(language).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
