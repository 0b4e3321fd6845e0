#pragma once
// The update helper's command line: its own name, the launcher's path in double quotes and the switches
// for the new launcher. Platform-free.
#include <string>

struct SupportRequest {
    std::wstring launcherPath;
    std::wstring switches;  // everything after the quoted path and its blanks, as received
};

// False unless a non-empty launcher path follows the program's name in double quotes.
bool ReadSupportRequest(const std::wstring& line, SupportRequest& request);
