// Starting and following child processes: the game, programs of a patch list, the update helper.
#include "launcher/launch/CProcess.h"

namespace {

// Paths never contain double quotes; a caller that quoted a path with blanks itself still means the
// path inside.
std::wstring Unquoted(const std::wstring& path) {
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') return path.substr(1, path.size() - 2);
    return path;
}

}  // namespace

bool CProcess::Create(const std::wstring& path, const wchar_t* arguments) {
    Close();
    const std::wstring program = Unquoted(path);
    // The program is named to the system on its own, so it is never looked for at a prefix of the path
    // that ends at a blank ("C:\Program.exe" for "C:\Program Files\..."). The command line the program
    // sees starts with the same path, quoted, as programs expect their own name.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (arguments != nullptr) {
        commandLine += L' ';
        commandLine += arguments;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created = {};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &created);
    // The first thread's handle is never used.
    if (created.hThread != nullptr) CloseHandle(created.hThread);

    handle_ = started ? created.hProcess : INVALID_HANDLE_VALUE;
    processId_ = created.dwProcessId;
    threadId_ = created.dwThreadId;
    return started != FALSE;
}

DWORD CProcess::WaitForExit() {
    std::optional<DWORD> exitCode;
    if (!WaitForEnd(exitCode)) return 0;
    return exitCode ? *exitCode : static_cast<DWORD>(-1);
}

bool CProcess::WaitForEnd(std::optional<DWORD>& exitCode) {
    exitCode.reset();
    // The invalid handle value also names this very process to the system: waiting on it would never end.
    if (!HoldsProcess()) return false;
    if (WaitForSingleObject(handle_, INFINITE) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (GetExitCodeProcess(handle_, &code)) exitCode = code;
    return true;
}

void CProcess::Attach(DWORD processId, DWORD threadId) {
    Close();
    HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
    processId_ = processId;
    threadId_ = threadId;
    handle_ = opened != nullptr ? opened : INVALID_HANDLE_VALUE;
}

void CProcess::Close() {
    if (HoldsProcess()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}
