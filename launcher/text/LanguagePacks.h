#pragma once
// The start-up step that settles the launcher's language, with its collaborators named, for callers that
// do not use the process-wide objects. CheckLanguagePacks(launcherDir) (LanguageList.h) runs it on those.
#include <string>

class FileSystem;
class LanguageList;
class StringManager;

inline constexpr wchar_t kNoLanguagePacksText[] = L"Please install at least one language pack";
inline constexpr wchar_t kNoLanguagePacksCaption[] = L"No Language Packs Found";

// The language pack archive is looked up relative to the current folder, the string files below
// launcherDir. False after the fixed message, when there is no language value or no string file.
bool CheckLanguagePacks(const std::wstring& launcherDir, FileSystem& fileSystem, LanguageList& languages,
                        StringManager& strings);
