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

// The switches the launcher copy is started with, rebuilt from the request's. The copy may run with more
// rights than whoever wrote the request, so it takes nothing from it but the request to update ("-update
// -getPatch") or to check and repair the installation ("-update -verify"), "-logUpdate" and "-quiet" when
// asked for, and "-patchBase <base>" only in a signed installation
// (every list must then carry the publisher's signature, wherever it comes from) and only for a base that
// is no network share; without it the copy reads the base the installer registered. False when the
// request is neither (or both) or holds any other switch: switches are matched
// whole, case and all, as the launcher writes them.
bool CopySwitches(const std::wstring& switches, bool signedInstallation, std::wstring& copySwitches);

// Whether the switches ask for a script's run ("-quiet", matched whole): the helper then opens no menu
// afterwards and ends with the launcher copy's exit code.
bool IsQuietRequest(const std::wstring& switches);
