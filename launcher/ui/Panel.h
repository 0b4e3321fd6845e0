#pragma once
// A black child window that carries buttons. Commands of its children go on to its parent, so buttons on
// nested panels reach the main window.
#include "launcher/ui/window/Window.h"

class CPanel : public Window {
public:
    static constexpr DWORD kDefaultStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

    HWND Create(HWND parent, const RECT& rect, const wchar_t* text, DWORD style = kDefaultStyle);

protected:
    std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
