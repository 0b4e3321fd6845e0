// The UI driver: window handles, texts and the pointer are shared between processes, so the launcher's
// windows are looked at and clicked without any help from the launcher.
#include "tests/e2e/MenuDriver.h"
#include "tests/support/TimeLimit.h"

#include <commctrl.h>

#include <iterator>
#include <utility>

namespace {

// Pause between two polls of WaitUntil, so a 30000 ms limit allows about 1500 checks of the
// condition.
constexpr DWORD kPollMs = 20;

// State for FindTop: the process and class to match, an optional caption, and the first matching
// window, which stays null when nothing matches.
struct TopSearch {
    DWORD processId;
    const wchar_t* className;
    const std::wstring* caption;  // none: any caption
    HWND found;
};

// EnumWindows callback: returning TRUE goes on to the next top-level window and FALSE stops the
// enumeration, so only the first window that passes every check is kept.
BOOL CALLBACK FindTop(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<TopSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Hidden windows are skipped, so a window that is created but not shown yet, or one hidden
    // while a game runs, is not found.
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (ClassNameOf(window) != search->className) return TRUE;
    // A null caption pointer matches any text; otherwise the window text must equal the caption
    // exactly.
    if (search->caption != nullptr && WindowText(window) != *search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

struct ChildSearch {
    int controlId;
    HWND found;
};

// EnumChildWindows visits descendants at every depth, so the first window met with the id wins,
// whatever its depth; when two controls share an id, the one enumerated first is returned.
BOOL CALLBACK FindChild(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ChildSearch*>(parameter);
    if (GetDlgCtrlID(window) != search->controlId) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND TopWindowOf(DWORD processId, const wchar_t* className) {
    TopSearch search{processId, className, nullptr, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND DialogOf(DWORD processId, const std::wstring& caption) {
    TopSearch search{processId, kDialogClass, &caption, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ControlOf(HWND parent, int controlId) {
    // EnumChildWindows with a null parent would walk the top-level windows instead, so a missing
    // parent is answered with null before any enumeration.
    if (parent == nullptr) return nullptr;
    ChildSearch search{controlId, nullptr};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsEnabled(HWND window) {
    return window != nullptr && IsWindowEnabled(window) != FALSE;
}

// The command goes to the top-level window: the menu's buttons sit in panels, and the window acts on it.
void PostClick(HWND button) {
    HWND parent = GetAncestor(button, GA_ROOT);
    // The high word BN_CLICKED and the button handle in lParam give the message the same shape as
    // a real button's notification.
    PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PostCommand(HWND window, int command) {
    // lParam is 0, so the message names no control; only the command id in the low word reaches
    // the window.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
}

void PostClose(HWND window) {
    PostMessageW(window, WM_CLOSE, 0, 0);
}

void MovePointer(POINT screenPoint) {
    SetCursorPos(screenPoint.x, screenPoint.y);
}

void ClickAt(HWND window, POINT clientPoint, bool doubleClick) {
    // The point is converted in place to screen coordinates, because SetCursorPos works on the
    // screen.
    ClientToScreen(window, &clientPoint);
    MovePointer(clientPoint);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // The events carry no coordinates and no MOUSEEVENTF_MOVE, so the press and release act where
    // MovePointer just put the pointer; the second pair is sent at once, which makes the double
    // click.
    SendInput(2, press, sizeof(INPUT));
    if (doubleClick) SendInput(2, press, sizeof(INPUT));
}

namespace {

// Memory lent in another process for a message that carries a pointer; freed when it goes out of scope.
class RemoteBuffer {
public:
    // The process is opened with the rights that VirtualAllocEx, WriteProcessMemory and
    // ReadProcessMemory need; if opening or allocating fails, address_ stays null and valid() is
    // false.
    RemoteBuffer(HWND window, size_t size) : size_(size) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (process_ != nullptr)
            address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    ~RemoteBuffer() {
        // MEM_RELEASE with size 0 frees the whole allocation, and the memory is released before
        // the process handle is closed.
        if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_ != nullptr) CloseHandle(process_);
    }
    bool valid() const { return address_ != nullptr; }
    char* address() const { return static_cast<char*>(address_); }
    // The bound check keeps each access inside the allocation: with 40 bytes, Write(32, p, 8) goes
    // ahead and Write(33, p, 8) returns false without touching the process.
    bool Write(size_t offset, const void* bytes, size_t count) const {
        return offset + count <= size_ && WriteProcessMemory(process_, address() + offset, bytes, count, nullptr);
    }
    bool Read(size_t offset, void* bytes, size_t count) const {
        return offset + count <= size_ && ReadProcessMemory(process_, address() + offset, bytes, count, nullptr);
    }

private:
    size_t size_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

// Capacity in characters, terminator included, of the buffers that hold a list cell or a combo
// item.
constexpr size_t kCellChars = 512;

}  // namespace

int ListRowCount(HWND list) {
    // LVM_GETITEMCOUNT carries no pointer, so it needs no remote memory.
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::wstring ListCellText(HWND list, int row, int column) {
    // Layout in the other process: the LVITEMW at offset 0, then room for 512 wide characters
    // right after it; pszText holds that address as seen in the other process.
    RemoteBuffer remote(list, sizeof(LVITEMW) + kCellChars * sizeof(wchar_t));
    if (!remote.valid()) return {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(remote.address() + sizeof(LVITEMW));
    item.cchTextMax = kCellChars;
    remote.Write(0, &item, sizeof(item));
    // wParam is the row and lParam the remote LVITEMW; the list view copies the cell text into the
    // remote space that pszText points to.
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.address()));
    wchar_t text[kCellChars] = {};
    remote.Read(sizeof(LVITEMW), text, sizeof(text));
    // The last character is set to zero so that a text filling all 512 characters still ends
    // inside the array.
    text[kCellChars - 1] = L'\0';
    return text;
}

RECT ListRowRect(HWND list, int row) {
    RECT rect = {};
    // LVM_GETITEMRECT takes the wanted part from rect.left on entry; LVIR_BOUNDS asks for the
    // whole row, and the same RECT then returns it in the list's client coordinates.
    rect.left = LVIR_BOUNDS;
    RemoteBuffer remote(list, sizeof(RECT));
    // If the buffer could not be made or written, an empty rectangle is returned.
    if (!remote.valid() || !remote.Write(0, &rect, sizeof(rect))) return {};
    SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(remote.address()));
    remote.Read(0, &rect, sizeof(rect));
    return rect;
}

// The combo box's own messages are carried across processes by the system, so a local buffer serves.
bool SelectComboText(HWND combo, const std::wstring& text) {
    // If CB_GETCOUNT fails it returns CB_ERR (-1), the loop does not run, and the result is false.
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
        // CB_ERR for a bad index, or a text of 512 or more characters that would not fit with its
        // terminator, skips the item.
        if (length < 0 || length >= static_cast<LRESULT>(kCellChars)) continue;
        wchar_t item[kCellChars] = {};
        SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item));
        // CB_SETCURSEL returns the selected index, so true means the wanted item is now selected;
        // it sends no CBN_SELCHANGE.
        if (text == item) return SendMessageW(combo, CB_SETCURSEL, index, 0) == index;
    }
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD limitMs) {
    // The deadline is set once, at the start.
    const ULONGLONG deadline = GetTickCount64() + ScaledLimit(limitMs);
    for (;;) {
        // The condition is checked before the deadline, so a condition that already holds returns
        // at once, and a condition that holds at the check after the deadline still counts.
        if (condition()) return true;
        if (GetTickCount64() > deadline) return false;
        PumpWaitingMessages();
        Sleep(kPollMs);
    }
}

BackgroundRun::BackgroundRun(ProgramStart start) {
    // RunProgram is given this callback, which records the process id for ProcessId and answers
    // false once stop_ is set; that answer is how the destructor and Finish end a program still
    // running.
    start.whileRunning = [this](DWORD processId) {
        processId_ = processId;
        return !stop_.load();
    };
    // The thread keeps this, so the object must stay where it is, which is why copying is deleted.
    runner_ = std::thread([this, start = std::move(start)] {
        outcome_ = RunProgram(start);
        // ended_ is stored after outcome_, so a thread that sees ended_ true finds the outcome
        // already written.
        ended_ = true;
    });
}

BackgroundRun::~BackgroundRun() {
    // stop_ is set before the join, so the join does not wait until the program ends by itself or
    // hits RunProgram's time limit.
    stop_ = true;
    if (runner_.joinable()) runner_.join();
}

DWORD BackgroundRun::ProcessId(DWORD limitMs) const {
    // The wait also ends once the run has ended, so a program that ended before giving an id
    // yields 0 at once instead of after the whole limit.
    WaitUntil([this] { return processId_ != 0 || ended_; }, limitMs);
    return processId_;
}

ProgramOutcome BackgroundRun::Finish(DWORD limitMs) {
    // On a timeout stop_ asks RunProgram to end the program; the join then waits for that, so
    // outcome_ is final when it is returned.
    if (!WaitUntil([this] { return ended_.load(); }, limitMs)) stop_ = true;
    if (runner_.joinable()) runner_.join();
    return outcome_;
}
