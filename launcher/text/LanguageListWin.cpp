// The Windows half of the language list: the folder scan and the switch of the current language.
#include <windows.h>

#include "launcher/install/Paths.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/platform/FolderListing.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"

namespace {

// Only the exact lower-case extension names a language.
bool IsLanguageFile(const WIN32_FIND_DATAW& data, std::wstring& name) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    std::wstring file = data.cFileName;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, L".csf") != 0) return false;
    name = file.substr(0, file.size() - 4);
    return true;
}

}  // namespace

int LanguageList::Scan(const std::wstring& launcherDir) {
    std::wstring pattern = CombinePath(launcherDir, L"Launcher\\*");
    if (pattern.empty()) return 0;
    WIN32_FIND_DATAW data = {};
    FolderListing listing(pattern, data);
    if (!listing.IsOpen()) return 0;
    int found = 0;
    do {
        std::wstring name;
        if (!IsLanguageFile(data, name)) continue;
        std::wstring path = CombinePath(launcherDir, std::wstring(L"launcher\\") + data.cFileName);
        if (path.empty()) continue;  // a file whose path does not fit could never be loaded
        Add(name, path);
        ++found;
    } while (listing.Next(data));
    if (found == 0) return 0;
    ReselectFromSettings();
    return Count();
}

void LanguageList::ReselectFromSettings() {
    if (Count() == 0) return;
    current_ = At(IndexOfName(settings_.GetLanguage()));
}

void LanguageList::ValidateLanguage() {
    // Installed names are matched exactly here, letter case included.
    if (Count() == 0 || Contains(settings_.GetLanguage())) return;
    std::wstring machine;
    std::wstring chosen;
    if (settings_.ReadMachineLanguage(machine) && Contains(machine))
        chosen = machine;
    else
        chosen = DefaultName();
    settings_.SetLanguage(chosen);
    ReselectFromSettings();
}

void LanguageList::Select(const LanguageEntry* entry) {
    if (!entry || entry == current_) return;
    languageChanged_ = true;
    // Take out an earlier copy so that the file comes first; the previous language stays loaded behind
    // it and still answers the labels the new file lacks.
    strings_.Unload(entry->path);
    current_ = entry;
    strings_.Load(entry->path);
    settings_.SetLanguage(entry->name);
}

LanguageList& TheLanguageList() {
    static LanguageList list(TheProductSettings(), TheStringManager());
    return list;
}
