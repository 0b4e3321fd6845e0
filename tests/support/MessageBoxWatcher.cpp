/*
 * Runs a polling thread, started in the constructor and joined in the destructor, that lists the
 * visible dialogs of the watched process every 20 ms. It records and answers each new one by
 * posting a button click, then drops the handles that are no longer visible. answered_ keeps a
 * closing box from being recorded twice. seen_ is shared with Seen() under the mutex. thread_ is
 * declared last, so every member Watch reads is built before the thread starts.
 */
#include "tests/support/MessageBoxWatcher.h"

#include "tests/support/WindowLookup.h"

#include <algorithm>
#include <chrono>

namespace {

// Collects the control ids of visible children of class Button, so the box's hidden buttons are
// not reported.
BOOL CALLBACK CollectButton(HWND child, LPARAM param) {
    if (ClassNameOf(child) == L"Button" && IsWindowVisible(child))
        reinterpret_cast<std::vector<int>*>(param)->push_back(GetDlgCtrlID(child));
    return TRUE;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(int answer, std::wstring caption, DWORD processId)
    : answer_(answer), caption_(std::move(caption)), processId_(processId), thread_([this] { Watch(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenMessageBox> MessageBoxWatcher::Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void MessageBoxWatcher::Watch() {
    while (!stop_) {
        const std::vector<HWND> dialogs = VisibleDialogsOf(processId_);
        for (HWND dialog : dialogs) Answer(dialog);
        ForgetClosed(dialogs);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void MessageBoxWatcher::Answer(HWND dialog) {
    SeenMessageBox box;
    box.caption = WindowText(dialog);
    // With a caption given, dialogs with any other caption are neither recorded nor answered.
    if (!caption_.empty() && box.caption != caption_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A box stays visible for a moment after it was answered; record it once.
        if (!answered_.insert(dialog).second) return;
    }
    box.text = WindowText(GetDlgItem(dialog, 0xFFFF));
    box.hasOwner = GetWindow(dialog, GW_OWNER) != nullptr;
    EnumChildWindows(dialog, CollectButton, reinterpret_cast<LPARAM>(&box.buttons));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(box);
    }
    // Posting rather than sending keeps the watcher from blocking on the dialog's thread; without
    // a control of that id, the click carries a null handle.
    HWND button = GetDlgItem(dialog, answer_);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A window handle can come back for a later box once its window is gone.
void MessageBoxWatcher::ForgetClosed(const std::vector<HWND>& visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = answered_.begin(); it != answered_.end();) {
        bool stillThere = std::find(visible.begin(), visible.end(), *it) != visible.end();
        it = stillThere ? std::next(it) : answered_.erase(it);
    }
}
