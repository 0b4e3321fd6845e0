// Message boxes of the launcher: never owned by a window, texts resolved through the string manager.
#include "launcher/app/Messages.h"

#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"

int ShowLabelMessage(const char* textLabel, const char* captionLabel, UINT buttons) {
    StringManager& strings = TheStringManager();
    return MessageBoxW(nullptr, strings.Get(textLabel), strings.Get(captionLabel), buttons);
}

int ShowTextMessage(const std::wstring& text, const std::wstring& caption, UINT buttons) {
    return MessageBoxW(nullptr, text.c_str(), caption.c_str(), buttons);
}

int ShowLabelMessageAbout(const char* textLabel, const char* captionLabel, const std::wstring& subject,
                          size_t maxChars) {
    StringManager& strings = TheStringManager();
    return ShowTextMessage(FormatText(strings.Get(textLabel), {subject}, maxChars), strings.Get(captionLabel));
}
