#include "launcher/ui/Panel.h"

#include "base/ScopedWin.h"

HWND CPanel::Create(HWND parent, const RECT& rect, const wchar_t* text, DWORD style) {
    // The class brush is never seen: the panel erases its own background in black.
    WindowCreateArgs args;
    args.className = L"Panel";
    args.parent = parent;
    args.rect = rect;
    args.text = text;
    args.style = style;
    args.background = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    args.classStyle = CS_PARENTDC;
    return Window::Create(args);
}

std::optional<LRESULT> CPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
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
    default: return std::nullopt;
    }
}
