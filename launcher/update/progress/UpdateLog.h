#pragma once
// The update's diagnostic log, for publishers testing an update and for support: what the launcher reads,
// requests and decides (locations, the list's claims, every check and its result, the patch library's
// errors), one line each, appended to "IVL3EP1-update.log" in the temporary folder of the user the
// launcher runs as, or, for a launcher elevated through the prompt, in "Logs" under the installation
// (ChooseUpdateLogPlace). Off unless the launcher is started with "-logUpdate" or the machine has "UpdateLog"
// (REG_DWORD, not 0) under the expansion's key in HKEY_LOCAL_MACHINE; nothing is written otherwise.
// No secret is written: the user name and password of every location are left out.
#include <string>

constexpr wchar_t kUpdateLogValue[] = L"UpdateLog";
constexpr wchar_t kUpdateLogFileName[] = L"IVL3EP1-update.log";

// Platform-free. The text as it may stand in the log: the user information of every location in it
// ("ftp://name:password@host/" becomes "ftp://host/") and line breaks and other control characters
// replaced by blanks, so that one entry stays one line.
std::string LoggableText(const std::string& text);

// Where the log is written. A process elevated through the prompt (elevation type 2, "full") may run as a
// user whose unelevated programs can change that user's temporary folder, where a link would redirect the
// elevated create or append: it writes into kUpdateLogFolder under the installation, made with the
// administrators' folder list. Any other process, elevated or not, writes into its user's temporary folder.
enum class UpdateLogPlace { TemporaryFolder, InstallationLogs };
constexpr wchar_t kUpdateLogFolder[] = L"Logs";
UpdateLogPlace ChooseUpdateLogPlace(bool elevated, int elevationType);

// Windows (UpdateLogWin.cpp).
// Said once by start-up, before anything is logged: whether "-logUpdate" was given, and the installation
// folder (GameConfig "InstallPath") under which an elevated launcher writes its log.
void ConfigureUpdateLog(bool switchGiven, const std::wstring& installation);
// The log's full path as this process writes it; empty when there is none to write.
std::wstring UpdateLogPath();
// Whether the log is on; read once per process.
bool UpdateLogEnabled();
// Appends the line when the log is on; a log that cannot be written is silently left out.
void LogUpdate(const std::string& text);
