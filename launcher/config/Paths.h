#pragma once
// Folders and paths of the launcher (Windows).
#include <string>

std::wstring GetExeDirectory();    // the program's folder without its last backslash; "." without one
std::wstring GetUserDataFolder();  // documents folder + UserDataLeafName; empty without documents folder
std::wstring GetReplayFolder();    // GetUserDataFolder + ReplayFolderName
// PathCombineW into a 260-character buffer; empty when the joining fails.
std::wstring CombinePath(const std::wstring& folder, const std::wstring& more);
