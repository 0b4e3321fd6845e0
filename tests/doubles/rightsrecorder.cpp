// rightsrecorder: stands in for a launcher whose start is watched together with the rights it got. Each
// start appends one UTF-8 line to "started.log" in its current folder:
//   <full command line> TAB <elevation type of its token: 1 default, 2 full, 3 limited, 0 unknown> LF
// and ends with exit code 0, showing nothing. The log's place shows the folder it was started in.
#include <windows.h>

#include <string>

#include "DoubleLog.h"

using namespace double_log;

namespace {

int ElevationType() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    const BOOL known = GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size);
    CloseHandle(token);
    return known ? static_cast<int>(type) : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::string line = ToUtf8(GetCommandLineW()) + '\t' + std::to_string(ElevationType()) + '\n';
    AppendLine(CurrentFolder() + L"\\started.log", line);
    return 0;
}
