#pragma once
// The installed launcher languages (the CSF files of the "Launcher" folder) and the current one.
#include <memory>
#include <string>
#include <vector>

class StringManager;
class ProductSettings;

struct LanguageEntry {
    std::wstring name;  // file name without ".csf"
    std::wstring path;  // launcher folder + "launcher\" + file name
};

class LanguageList {
public:
    LanguageList(ProductSettings& settings, StringManager& strings) : settings_(settings), strings_(strings) {}

    // Windows (LanguageListWin.cpp): lists launcherDir\Launcher\*, sets current; returns the count.
    int Scan(const std::wstring& launcherDir);
    // Appends one language; the scan uses it for every ".csf" file of the listing.
    void Add(const std::wstring& name, const std::wstring& path);

    int Count() const { return static_cast<int>(entries_.size()); }
    const LanguageEntry* Current() const { return current_; }
    const LanguageEntry* At(int index) const;         // null outside 0..Count()-1
    bool Contains(const std::wstring& name) const;    // exact
    int IndexOfName(const std::wstring& name) const;  // ignoring the case of A..Z; 0 when none
    std::wstring DefaultName() const;                 // "english" when installed, else the first
    void ReselectFromSettings();
    // Windows: keeps the stored language when installed; else the machine's when installed; else the
    // default. A change is written back through the settings.
    void ValidateLanguage();
    // "LanguageName:" + name through the string manager; "" for an index outside the list.
    const wchar_t* DisplayName(int index) const;
    const wchar_t* CurrentDisplayName() const;  // "" while there is no current language
    // The first entry whose display name equals text ignoring the case of A..Z; else the current one.
    const LanguageEntry* FindByDisplayName(const std::wstring& text) const;
    void Select(const LanguageEntry* entry);
    bool LanguageChanged() const { return languageChanged_; }

private:
    ProductSettings& settings_;
    StringManager& strings_;
    std::vector<std::unique_ptr<LanguageEntry>> entries_;
    const LanguageEntry* current_ = nullptr;
    bool languageChanged_ = false;
};

LanguageList& TheLanguageList();

// Start-up: mounts "lang\<language>.big", scans the languages, settles the current one and loads its
// string file. False after the fixed "No Language Packs Found" message.
bool CheckLanguagePacks(const std::wstring& launcherDir);
