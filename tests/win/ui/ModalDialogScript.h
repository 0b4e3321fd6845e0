#pragma once
// Drives a modal dialog of this thread from a helper thread: the test calls the dialog's Run, and the
// script gets the dialog window once it is visible and acts on it with real messages (sent messages are
// answered by the modal loop). A dialog the script leaves open is closed with WM_CLOSE after a while, so a
// failing test never hangs. Nothing here asserts: the script records, the test checks after Run returned.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/WindowLookup.h"

class ModalDialogScript {
public:
    explicit ModalDialogScript(std::function<void(HWND)> script)
        : ownerThread_(GetCurrentThreadId()), script_(std::move(script)), thread_([this] { Drive(); }) {}
    ModalDialogScript(const ModalDialogScript&) = delete;
    ModalDialogScript& operator=(const ModalDialogScript&) = delete;
    ~ModalDialogScript() { Finish(); }

    // Waits for the script to end; call it after Run returned, before looking at the results.
    void Finish() {
        if (thread_.joinable()) thread_.join();
    }
    bool Found() {
        Finish();
        return found_;
    }
    bool ClosedByScript() {
        Finish();
        return closedByScript_;
    }

private:
    static BOOL CALLBACK FindDialog(HWND window, LPARAM result) {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        }
        return TRUE;
    }

    void Drive() {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && dialog == nullptr; ++i) {
            EnumThreadWindows(ownerThread_, FindDialog, reinterpret_cast<LPARAM>(&dialog));
            if (dialog == nullptr) Sleep(20);
        }
        if (dialog == nullptr) return;
        found_ = true;
        script_(dialog);
        for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
        closedByScript_ = !IsWindow(dialog);
        if (!closedByScript_) PostMessageW(dialog, WM_CLOSE, 0, 0);
    }

    DWORD ownerThread_;
    std::function<void(HWND)> script_;
    std::atomic<bool> found_{false};
    std::atomic<bool> closedByScript_{false};
    std::thread thread_;
};

// The texts of a combo box's items in their order.
inline std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        std::wstring text(length + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        items.push_back(text);
    }
    return items;
}
