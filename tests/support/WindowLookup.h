#pragma once
// What a window shows and what it is, read the same way for windows of this process and of the program
// under test, and the dialogs a process shows.
#include <windows.h>

#include <string>
#include <vector>

// The window's text (a caption, a control's text) through WM_GETTEXT, which reaches even an edit control's
// own text in another process; empty for no window or one that does not answer within 5 seconds.
std::wstring WindowText(HWND window);

// The text of a dialog's control.
std::wstring ControlText(HWND dialog, int id);

// The window's class name, e.g. L"#32770" for a dialog.
std::wstring ClassNameOf(HWND window);

// The visible top-level dialogs (class "#32770") of the process, message boxes included.
std::vector<HWND> VisibleDialogsOf(DWORD processId);  // 0: of every process

// Delivers what waits for this thread's windows; they answer other threads' and processes' sent messages
// only while the thread pumps.
void PumpWaitingMessages();
