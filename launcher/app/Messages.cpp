// Message boxes of the launcher: never owned by a window, texts resolved through the string manager.
#include "launcher/app/Messages.h"

#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"

namespace {

bool g_quiet = false;

// The answer of a player who agrees to nothing, for the button sets the launcher uses.
int RefusingAnswer(UINT buttons) {
    switch (buttons & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

int Show(const wchar_t* text, const wchar_t* caption, UINT buttons) {
    if (!g_quiet) return MessageBoxW(nullptr, text, caption, buttons);
    OutputDebugStringW((std::wstring(L"message (not shown): ") + text + L"\n").c_str());
    return RefusingAnswer(buttons);
}

}  // namespace

void SetQuietMessages(bool quiet) {
    g_quiet = quiet;
}

int ShowLabelMessage(const char* textLabel, const char* captionLabel, UINT buttons) {
    StringManager& strings = TheStringManager();
    return Show(strings.Get(textLabel), strings.Get(captionLabel), buttons);
}

int ShowTextMessage(const std::wstring& text, const std::wstring& caption, UINT buttons) {
    return Show(text.c_str(), caption.c_str(), buttons);
}

int ShowLabelMessageAbout(const char* textLabel, const char* captionLabel, const std::wstring& subject,
                          size_t maxChars) {
    StringManager& strings = TheStringManager();
    return ShowTextMessage(FormatText(strings.Get(textLabel), {subject}, maxChars), strings.Get(captionLabel));
}
