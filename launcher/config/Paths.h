#pragma once
// Folders and paths of the launcher (Windows).
#include <string>

std::wstring GetExeDirectory();    // the program's folder without its last backslash; "." without one
std::wstring GetUserDataFolder();  // documents folder + UserDataLeafName; empty without documents folder
std::wstring GetReplayFolder();    // GetUserDataFolder + ReplayFolderName
// launcherDir\launcher\<language>_<file> when it exists, else launcherDir\Launcher\<file>.
std::wstring ResolveLauncherFile(const std::wstring& file);
// The same with the folder and language given, for callers and tests that do not use the process state.
std::wstring ResolveLauncherFileIn(const std::wstring& launcherDir, const std::wstring& language,
                                   const std::wstring& file);
// PathCombineW into a 260-character buffer; empty when the joining fails.
std::wstring CombinePath(const std::wstring& folder, const std::wstring& more);
