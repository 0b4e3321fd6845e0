#pragma once
// One started or followed child process.
#include <windows.h>
#include <string>

class CProcess {
public:
    bool Create(const std::wstring& path, const wchar_t* arguments);
    DWORD WaitForExit();
    void Attach(DWORD processId, DWORD threadId);
    void Close();
    HANDLE Handle() const { return handle_; }
    DWORD ProcessId() const { return processId_; }
    DWORD ThreadId() const { return threadId_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
};
