#pragma once
// One started or followed child process.
#include <windows.h>

#include <optional>
#include <string>

// Only the process handle is kept; the record closes it in Close or, at the latest, when it goes away.
class CProcess {
public:
    CProcess() = default;
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
    ~CProcess() { Close(); }

    // Starts the program at path (unquoted; one pair of surrounding quotes is tolerated) with the argument
    // line appended after one blank, or nothing when arguments is null. The path is passed to the system
    // as the program to run and quoted on the command line, so blanks in it can never select another
    // program. False when the program could not be started; the record then holds no process.
    bool Create(const std::wstring& path, const wchar_t* arguments);
    // Waits without limit and returns the exit code; 0 when there is no process to wait on or the wait
    // fails, all bits set when the exit code cannot be read.
    DWORD WaitForExit();
    // Waits without limit; false when there is no process to wait on or the wait fails, so that the
    // process was not seen to end. After a wait that worked, exitCode holds the code, or nothing when it
    // cannot be read.
    bool WaitForEnd(std::optional<DWORD>& exitCode);
    // Follows another, already running process instead; when it cannot be opened the record holds no
    // process, and a wait on it fails at once.
    void Attach(DWORD processId, DWORD threadId);
    // Closes the handle if one is held; calling it again does nothing.
    void Close();
    bool HoldsProcess() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Handle() const { return handle_; }
    DWORD ProcessId() const { return processId_; }
    DWORD ThreadId() const { return threadId_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
};
