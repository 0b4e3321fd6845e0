// SKU definition files on disk: listing them in the current folder and reading the one of a version.
#include "launcher/launch/SkuFiles.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdint>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/install/Paths.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/install/SkuContent.h"
#include "launcher/platform/FolderListing.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/platform/WholeFile.h"

namespace {

// Names of everything that matches the pattern, files and folders alike.
std::vector<std::wstring> ListMatches(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data = {};
    FolderListing listing(pattern, data);
    if (!listing.IsOpen()) return names;
    do {
        names.emplace_back(data.cFileName);
    } while (listing.Next(data));
    return names;
}

// launcherDir joined with the value (an absolute value stays as it is), then "." and ".." removed.
bool ResolveGamePath(const std::string& value, std::wstring& gamePath) {
    const std::wstring combined = CombinePath(TheApp().launcherDir, ToWide(value));
    if (combined.empty()) return false;
    wchar_t canonical[MAX_PATH] = {};
    if (!PathCanonicalizeW(canonical, combined.c_str())) return false;
    gamePath = canonical;
    return true;
}

}  // namespace

std::wstring FindHighestSkuVersion(const std::wstring& start, const wchar_t* language) {
    // The current folder, which start-up makes the launcher's folder, is searched.
    return FindHighestSkuVersionIn(L"", start, language);
}

std::wstring FindHighestSkuVersionIn(const std::wstring& folder, const std::wstring& start, const wchar_t* language) {
    const ProductSettings& settings = TheProductSettings();
    const std::wstring chosen = language ? language : settings.GetLanguage();
    if (!IsPlainName(chosen)) return start;
    const std::wstring prefix = SkuDefPrefix(settings.GetSku(), chosen);
    const std::wstring pattern = SkuDefPattern(prefix);
    return ChooseHighestSkuVersion(start, prefix, ListMatches(folder.empty() ? pattern : folder + L"\\" + pattern));
}

std::wstring GetSkuDefPath(const std::wstring& version) {
    const ProductSettings& settings = TheProductSettings();
    // A version from a command line or a replay names a file of the launcher's folder, never another path.
    if (!IsPlainName(version) || !IsPlainName(settings.GetLanguage())) return {};
    return CombinePath(TheApp().launcherDir, SkuDefFileName(settings.GetSku(), settings.GetLanguage(), version));
}

bool FindSkuExecutable(const std::wstring& version, std::wstring& gamePath) {
    const std::wstring definitionPath = GetSkuDefPath(version);
    std::string content;
    std::string value;
    std::wstring resolved;
    if (definitionPath.empty() || !ReadWholeFile(definitionPath, content, SIZE_MAX)) return false;
    if (!FindSetExeValue(content, value) || !ResolveGamePath(value, resolved)) return false;
    gamePath = resolved;
    TheApp().AddGameArgument(SkuConfigArgument(definitionPath));
    return true;
}
