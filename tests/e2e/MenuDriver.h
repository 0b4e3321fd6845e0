#pragma once
// A small driver for the launcher's windows, used from outside the launcher's process: it finds windows by
// class and control id, reads their texts and enabled state, clicks buttons and moves the pointer, and it
// runs a launcher in the background while a scenario looks at it.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/ProgramRun.h"
#include "tests/support/WindowLookup.h"

inline constexpr wchar_t kMenuClass[] = L"RTS_GAME_LAUNCHER";
inline constexpr wchar_t kDialogClass[] = L"#32770";

// The visible top-level window of the process with that class; none when there is none.
HWND TopWindowOf(DWORD processId, const wchar_t* className);
// The visible top-level dialog of the process with that caption, message boxes included.
HWND DialogOf(DWORD processId, const std::wstring& caption);
// A window below the parent (at any depth: the menu's buttons sit inside two panels) with the control id.
HWND ControlOf(HWND parent, int controlId);
bool IsEnabled(HWND window);

// A click as the button itself reports it. Posted, so that a modal loop the click opens in the other
// process never blocks this one.
void PostClick(HWND button);
// The command as a control would send it to the window.
void PostCommand(HWND window, int command);
void PostClose(HWND window);
void MovePointer(POINT screenPoint);
// A real left click (or double click) of the pointer at a point of the window's client area.
void ClickAt(HWND window, POINT clientPoint, bool doubleClick = false);

// A report list view of another process: its rows, cell texts and row rectangles (read through memory
// lent in that process, since these messages carry pointers).
int ListRowCount(HWND list);
std::wstring ListCellText(HWND list, int row, int column);
RECT ListRowRect(HWND list, int row);
// The combo box item with that text made the selection; false when no item has it.
bool SelectComboText(HWND combo, const std::wstring& text);

// Polls the condition about every 20 ms, pumping this thread's messages, until it holds or the limit
// passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD limitMs);

// A program run on a thread of its own by RunProgram (which answers its message boxes and kills it at the
// time limit), so that the scenario can drive its windows meanwhile. The destructor ends a program the
// scenario left running.
class BackgroundRun {
public:
    explicit BackgroundRun(ProgramStart start);
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;
    ~BackgroundRun();

    // The program's process id, once it runs; 0 when it did not start within the limit.
    DWORD ProcessId(DWORD limitMs = 10000) const;
    // Whether the program has ended (by itself or killed).
    bool Ended() const { return ended_; }
    // Waits for the end, up to the limit; the outcome once it ended (a program still running then is
    // ended and counts as stopped).
    ProgramOutcome Finish(DWORD limitMs);

private:
    std::atomic<DWORD> processId_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    ProgramOutcome outcome_;
    std::thread runner_;
};
