#pragma once
// The texts a scenario expects to see, taken from the string tables the build compiled
// (<build>\strings\<language>.csf), so the scenarios follow the tables when translators change them.
#include <string>

// The text of the label in that language's table; empty when the table or the label is missing.
std::wstring TableText(const std::wstring& language, const char* label);
// The message "Launcher:NoBaseGame" exactly as shown: the text used as a format without arguments, cut
// to the launcher's 512-character buffer.
std::wstring NoBaseGameText(const std::wstring& language);
// Path of the compiled table of a language.
std::wstring StringTablePath(const std::wstring& language);
// The message "Launcher:CantFindVersionN_InstallPatches" with the version filled in.
std::wstring MissingVersionText(const std::wstring& language, const std::wstring& version);
// A text that names one thing (a file, a version) with it filled in, as the launcher shows it.
std::wstring TableTextAbout(const std::wstring& language, const char* label, const std::wstring& subject);
