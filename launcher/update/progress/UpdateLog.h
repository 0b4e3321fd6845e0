#pragma once
// The update's diagnostic log, for publishers testing an update and for support: what the launcher reads,
// requests and decides (locations, the list's claims, every check and its result, the patch library's
// errors), one line each, appended to "IVL3EP1-update.log" in the temporary folder of the user the
// launcher runs as. Off unless the launcher is started with "-logUpdate" or the machine has "UpdateLog"
// (REG_DWORD, not 0) under the expansion's key in HKEY_LOCAL_MACHINE; nothing is written otherwise.
// No secret is written: the user name and password of every location are left out.
#include <string>

constexpr wchar_t kUpdateLogValue[] = L"UpdateLog";
constexpr wchar_t kUpdateLogFileName[] = L"IVL3EP1-update.log";

// Platform-free. The text as it may stand in the log: the user information of every location in it
// ("ftp://name:password@host/" becomes "ftp://host/") and line breaks and other control characters
// replaced by blanks, so that one entry stays one line.
std::string LoggableText(const std::string& text);

// Windows (UpdateLogWin.cpp).
// Whether the log is on; read once per process.
bool UpdateLogEnabled();
// Appends the line when the log is on; a log that cannot be written is silently left out.
void LogUpdate(const std::string& text);
