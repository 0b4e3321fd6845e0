#pragma once
// SKU definition files: "<SKU>_<language>_<version>.SkuDef" in the launcher's folder, whose first
// "set-exe " line names the game program of that version (Windows).
#include <string>

// The greatest version (ordinal comparison) among the files of the current SKU and the given language
// (none: the current one) in the current folder; start when none is greater.
std::wstring FindHighestSkuVersion(const std::wstring& start, const wchar_t* language);
// The same among the definition files of folder (a full path without a trailing "\").
std::wstring FindHighestSkuVersionIn(const std::wstring& folder, const std::wstring& start, const wchar_t* language);
std::wstring GetSkuDefPath(const std::wstring& version);
// On success the canonical absolute game path, and "-config "<definition path>"" appended to gameArgs.
bool FindSkuExecutable(const std::wstring& version, std::wstring& gamePath);
