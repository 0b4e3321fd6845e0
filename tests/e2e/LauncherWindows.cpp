// Finding and reading another process's windows: window handles and the screen are shared, so no help of
// the launcher is needed.
#include "tests/e2e/LauncherWindows.h"

#include <iterator>

#include "base/GameInterface.h"

namespace {

struct DialogSearch {
    DWORD processId;
    std::wstring caption;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    wchar_t text[512] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    if (std::wstring(className) == L"#32770" && search->caption == text) search->found.push_back(window);
    return TRUE;
}

// A screen device context, released when it goes out of scope.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
    }
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace

std::vector<HWND> DialogsOf(DWORD processId, const std::wstring& caption) {
    DialogSearch search{processId, caption, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindGameWindow() {
    return FindWindowW(kGameWindowClass, nullptr);
}

COLORREF ScreenPixel(POINT point) {
    ScreenDc screen;
    return screen.get() != nullptr ? GetPixel(screen.get(), point.x, point.y) : CLR_INVALID;
}

RECT WorkArea() {
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}
