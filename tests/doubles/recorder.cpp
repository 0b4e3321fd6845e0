// recorder: stands in for a program the launcher starts (the installer's maintenance program, shell
// handlers). Each start appends one UTF-8 line to the file beside it named like itself plus ".log":
//   <full command line> TAB <current folder> LF
// and ends with exit code 0, showing nothing. Tests read the log to see exactly what was started.
#include <windows.h>

#include <string>

#include "DoubleLog.h"

using namespace double_log;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::string line = ToUtf8(GetCommandLineW()) + '\t' + ToUtf8(CurrentFolder()) + '\n';
    AppendLine(ModulePath() + L".log", line);
    return 0;
}
