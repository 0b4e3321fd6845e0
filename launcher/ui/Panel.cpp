#include "launcher/ui/Panel.h"

#include "launcher/base/ScopedWin.h"

HWND CPanel::Create(HWND parent, const RECT& rect, const wchar_t* text, DWORD style) {
    // The class brush is never seen: the panel erases its own background in black.
    return Window::Create(L"Panel", parent, rect, text, style, 0, 0, reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1),
                          CS_PARENTDC);
}

LRESULT CPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(Handle(), &client);
        ScopedGdiObject<HBRUSH> black(CreateSolidBrush(RGB(0, 0, 0)));
        FillRect(reinterpret_cast<HDC>(wParam), &client, black.get());
        return 1;
    }
    case WM_COMMAND:
        // Buttons on nested panels so reach the window that acts on them.
        SendMessageW(GetParent(Handle()), WM_COMMAND, wParam, lParam);
        return 1;
    default:
        handled = false;
        return 0;
    }
}
