/*
 * Picks the path of a launcher file: a language-prefixed copy in the launcher folder when one
 * exists on disk, else the plain copy. ResolveLauncherFile takes the language from the
 * process-wide list, and ResolveLauncherFileIn takes it from its caller.
 */
#include "launcher/text/LauncherFiles.h"

#include "launcher/files/FileSystem.h"
#include "launcher/install/Paths.h"
#include "launcher/text/LanguageList.h"

std::wstring ResolveLauncherFile(const std::wstring& launcherDir, const std::wstring& file) {
    const LanguageEntry* current = TheLanguageList().Current();
    // Before a language is settled there is no localised name to try.
    if (!current) return CombinePath(launcherDir, L"Launcher\\" + file);
    return ResolveLauncherFileIn(launcherDir, current->name, file);
}

std::wstring ResolveLauncherFileIn(const std::wstring& launcherDir, const std::wstring& language,
                                   const std::wstring& file) {
    // With language "english" and file "logo.bmp", this is launcherDir\launcher\english_logo.bmp.
    std::wstring localised = CombinePath(launcherDir, L"launcher\\" + language + L"_" + file);
    // An empty result from CombinePath is never tested for existence, so the call falls through to
    // the plain name.
    if (!localised.empty() && FileSystem::PathExists(localised)) return localised;
    return CombinePath(launcherDir, L"Launcher\\" + file);
}
