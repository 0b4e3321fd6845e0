// recorder: stands in for a program the launcher starts (the installer's maintenance program, shell
// handlers). Each start appends one UTF-8 line to the file beside it named like itself plus ".log":
//   <full command line> TAB <current folder> LF
// and ends with exit code 0 (or the number in IVL3_RECORDER_EXIT_CODE, for a program that fails), showing
// nothing. Tests read the log to see exactly what was started.
#include <windows.h>

#include <cwchar>
#include <string>

#include "DoubleLog.h"

using namespace double_log;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::string line = ToUtf8(GetCommandLineW()) + '\t' + ToUtf8(CurrentFolder()) + '\n';
    AppendLine(ModulePath() + L".log", line);
    wchar_t exitCode[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", exitCode, 16);
    return length > 0 && length < 16 ? static_cast<int>(wcstoul(exitCode, nullptr, 10)) : 0;
}
