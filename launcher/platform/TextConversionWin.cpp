// The launcher's 8-bit text is in the system ANSI code page (base/AnsiTextWin.h).
#include "launcher/platform/TextConversion.h"

#include "base/AnsiTextWin.h"

std::wstring ToWide(const std::string& text) {
    return AnsiToWide(text);
}

std::string ToNarrow(const std::wstring& text) {
    return WideToAnsi(text);
}
