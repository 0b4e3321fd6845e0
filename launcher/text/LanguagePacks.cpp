#include "launcher/text/LanguagePacks.h"

#include <windows.h>

#include "launcher/files/FileSystem.h"
#include "launcher/install/GameConfig.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/install/SkuContent.h"
#include "launcher/platform/Registry.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"

namespace {

// No string file is loaded yet, so this one message has fixed texts.
bool ReportNoLanguagePacks() {
    MessageBoxW(nullptr, kNoLanguagePacksText, kNoLanguagePacksCaption, MB_OK);
    return false;
}

}  // namespace

bool CheckLanguagePacks(const std::wstring& launcherDir, FileSystem& fileSystem, LanguageList& languages,
                        StringManager& strings) {
    std::string language;
    if (!ReadProductRegText("", "Language", language)) return ReportNoLanguagePacks();

    // The pack only backs files missing on disk; whether it mounts does not matter. A language that is no
    // plain name would name another file: no pack then.
    if (IsPlainName(ToWide(language))) fileSystem.MountArchive(L"lang\\" + ToWide(language) + L".big");

    if (languages.Scan(launcherDir) == 0) return ReportNoLanguagePacks();
    languages.ValidateLanguage();
    // A file that fails to load leaves every text as the string manager's fatal text; start-up goes on.
    if (const LanguageEntry* current = languages.Current()) strings.Load(current->path);
    return true;
}

bool CheckLanguagePacks(const std::wstring& launcherDir) {
    return CheckLanguagePacks(launcherDir, TheFileSystem(), TheLanguageList(), TheStringManager());
}
