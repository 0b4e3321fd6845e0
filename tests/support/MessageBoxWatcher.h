#pragma once
// Message boxes must never block a test. A watcher looks on a background thread for visible dialog
// windows (class "#32770") of this process, records each one and presses a button in it. Keep one alive
// around code that may show a message box; it answers every dialog of the process it sees, or only those
// with the given caption. Given a process id of 0, it watches the dialogs of every process instead (a
// program the test started).
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct SeenMessageBox {
    std::wstring caption;
    std::wstring text;  // the message text (the box's static control 0xFFFF)
    bool hasOwner = false;
    std::vector<int> buttons;  // control ids of the push buttons, e.g. IDOK, IDCANCEL
};

class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(int answer = IDOK, std::wstring caption = L"", DWORD processId = GetCurrentProcessId());
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
    ~MessageBoxWatcher();  // stops watching

    std::vector<SeenMessageBox> Seen() const;

private:
    void Watch();
    void Answer(HWND dialog);
    void ForgetClosed(const std::vector<HWND>& visible);

    int answer_;
    std::wstring caption_;
    DWORD processId_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<SeenMessageBox> seen_;
    std::set<HWND> answered_;
    std::thread thread_;
};
