#pragma once
// The update helper's command line: its own name, the launcher's path in double quotes and the switches
// for the new launcher. The helper that asks for elevation starts the installed helper again with
// kCopySideSwitch in front of the path: that one makes and runs the copy. Platform-free.
#include <string>

// Put by the helper before the quoted path when it starts the installed helper through the elevation
// prompt.
constexpr wchar_t kCopySideSwitch[] = L"-copySide";

struct SupportRequest {
    bool copySide = false;  // kCopySideSwitch came first: this run makes and runs the copy
    std::wstring launcherPath;
    std::wstring switches;  // everything after the quoted path and its blanks, as received
};

// False unless a non-empty launcher path follows the program's name (and kCopySideSwitch with blanks
// after it, if present) in double quotes.
bool ReadSupportRequest(const std::wstring& line, SupportRequest& request);
