#pragma once
// Folders and paths of the launcher (Windows).
#include <string>

std::wstring GetExeDirectory();    // the program's folder without its last backslash; "." without one
std::wstring GetUserDataFolder();  // documents folder + UserDataLeafName; empty without documents folder
std::wstring GetReplayFolder();    // GetUserDataFolder + ReplayFolderName
// The user's temporary folder with its last backslash, as GetTempPathW gives it; empty when it fails.
std::wstring GetTemporaryFolder();
// PathCombineW into a 260-character buffer; empty when the joining fails.
std::wstring CombinePath(const std::wstring& folder, const std::wstring& more);
