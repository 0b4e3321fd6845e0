#pragma once
// The launcher's own pictures and pages below its folder, in the player's language when there is a copy
// for it (Windows).
#include <string>

// launcherDir\launcher\<current language>_<file> when it exists, else launcherDir\Launcher\<file>.
std::wstring ResolveLauncherFile(const std::wstring& launcherDir, const std::wstring& file);
// The same with the language given, for callers and tests that do not use the process's language list.
std::wstring ResolveLauncherFileIn(const std::wstring& launcherDir, const std::wstring& language,
                                   const std::wstring& file);
