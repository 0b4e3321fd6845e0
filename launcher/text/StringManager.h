#pragma once
// The launcher's single source of user-visible text: loaded CSF files searched newest first, with a
// visible placeholder for labels that no file knows. Every pointer handed out stays valid for the
// manager's whole life.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "launcher/text/CsfTextFile.h"

inline constexpr wchar_t kStringManagerFatalText[] = L"***FATAL*** String Manager failed to initialized properly";

class StringManager {
public:
    bool Load(const std::wstring& path);
    bool Unload(const std::wstring& path);
    const wchar_t* Get(const char* label, bool reportMissing = true);
    size_t LoadedCount() const { return files_.size(); }
    size_t MissingCount() const { return missingTexts_.size(); }  // placeholders handed out so far

private:
    std::vector<CsfTextFile*> files_;                  // search order, front first
    std::vector<std::unique_ptr<CsfTextFile>> owned_;  // every file ever loaded, kept alive
    std::list<std::wstring> missingTexts_;             // list: stable addresses
};

StringManager& TheStringManager();
