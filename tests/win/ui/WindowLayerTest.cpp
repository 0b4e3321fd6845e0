// The window layer itself: which messages a window answers and which reach the default procedure, what a
// window is created with, and how a modeless dialog goes away.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/resources/ResourceIds.h"
#include "launcher/ui/window/Dialog.h"
#include "launcher/ui/window/Window.h"

namespace {

// WM_APP values have no system meaning, so only AnsweringWindow answers this one.
constexpr UINT kAskMessage = WM_APP + 1;

// Answers one message of its own; WM_SETTEXT it only notes and leaves to the default procedure.
class AnsweringWindow : public Window {
public:
    int setTextSeen = 0;

protected:
    // A returned value answers the message; nullopt hands it to the default procedure.
    std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM) override {
        // For example, wParam 21 gives 42, as the first test expects.
        if (message == kAskMessage) return static_cast<LRESULT>(wParam * 2);
        if (message == WM_SETTEXT) ++setTextSeen;
        return std::nullopt;
    }
};

std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

TEST(WindowLayer, AnAnsweredMessageGivesItsValueAndTheRestReachTheDefaultProcedure) {
    AnsweringWindow window;
    WindowCreateArgs args;
    // Each test uses its own class name because registering an existing class fails, and the
    // child's class style and brush would then not show.
    args.className = L"Ivl3.WindowLayerTest";
    args.rect = RECT{10, 20, 110, 70};
    args.text = L"first";
    args.style = WS_POPUP;
    ASSERT_NE(window.Create(args), nullptr);

    EXPECT_EQ(SendMessageW(window.Handle(), kAskMessage, 21, 0), 42);
    // Unanswered: the default procedure stores the text, so it can be read back.
    SetWindowTextW(window.Handle(), L"second");
    EXPECT_EQ(window.setTextSeen, 1);
    EXPECT_EQ(TextOf(window.Handle()), L"second");
}

TEST(WindowLayer, CreationTakesEveryFieldOfItsArguments) {
    AnsweringWindow parent;
    WindowCreateArgs parentArgs;
    parentArgs.className = L"Ivl3.WindowLayerParent";
    parentArgs.rect = RECT{0, 0, 300, 200};
    parentArgs.style = WS_POPUP;
    ASSERT_NE(parent.Create(parentArgs), nullptr);

    AnsweringWindow child;
    WindowCreateArgs args;
    args.className = L"Ivl3.WindowLayerChild";
    args.parent = parent.Handle();
    args.rect = RECT{5, 6, 55, 36};
    args.text = L"child";
    args.style = WS_CHILD;
    args.exStyle = WS_EX_TRANSPARENT;
    args.id = 77;
    args.background = GetSysColorBrush(COLOR_WINDOW);
    args.classStyle = CS_PARENTDC;
    HWND window = child.Create(args);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(GetParent(window), parent.Handle());
    EXPECT_EQ(GetDlgCtrlID(window), 77);
    EXPECT_EQ(TextOf(window), L"child");
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    RECT client = {};
    GetClientRect(window, &client);
    // The rect holds edges, not a size: 55-5 = 50 and 36-6 = 30. WS_CHILD without a border makes
    // the client area the whole window.
    EXPECT_EQ(client.right, 50);
    EXPECT_EQ(client.bottom, 30);
    WNDCLASSEXW registered = {};
    registered.cbSize = sizeof(registered);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"Ivl3.WindowLayerChild", &registered));
    EXPECT_EQ(registered.style, static_cast<UINT>(CS_PARENTDC));
    EXPECT_EQ(registered.hbrBackground, args.background);
}

// Notes the messages that reach it, into a list that outlives the object.
class NotingDialog : public Dialog {
public:
    explicit NotingDialog(std::vector<UINT>& seen) : seen_(seen) {}

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // It records, then defers to the base class, so the dialog still goes through its normal
        // handling.
        if (message == WM_DESTROY || message == WM_NCDESTROY) seen_.push_back(message);
        return Dialog::HandleMessage(message, wParam, lParam);
    }

private:
    std::vector<UINT>& seen_;
};

TEST(WindowLayer, DestroyingAModelessDialogReachesTheWholeObject) {
    std::vector<UINT> seen;
    NotingDialog dialog(seen);
    // Any dialog template of the program serves here; this one is only something to create.
    HWND window = dialog.CreateModeless(GetModuleHandleW(nullptr), IDD_GAME_TRAILERS, nullptr);
    ASSERT_NE(window, nullptr);
    // Destroy while the object is alive, so both destroy messages reach NotingDialog's override
    // and the handle is cleared.
    dialog.Destroy();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST(WindowLayer, AModelessDialogLeftUpGoesWithItsObjectWithoutReachingIt) {
    std::vector<UINT> seen;
    HWND window = nullptr;
    {
        NotingDialog dialog(seen);
        window = dialog.CreateModeless(GetModuleHandleW(nullptr), IDD_GAME_TRAILERS, nullptr);
        ASSERT_NE(window, nullptr);
    }
    EXPECT_FALSE(IsWindow(window));
    // The dialog's window goes when the object does. By the time a base destructor runs,
    // NotingDialog's part is gone, so its override is never reached and nothing is recorded.
    EXPECT_TRUE(seen.empty());
}

}  // namespace
