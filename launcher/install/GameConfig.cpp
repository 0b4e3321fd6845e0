/*
 * Holds the installation's values, each starting at its built-in default and replaced by whatever
 * the machine's main key and second key supply. Each getter calls LoadGameConfig before returning,
 * so the first getter call does the one load and every later call returns the stored value. Text
 * getters return pointers into the members, which no later load changes. Only the language also
 * looks at the user's main key. ReadProductRegText is separate: it reads one text below the main
 * key, trying the machine first.
 */
#include "launcher/install/GameConfig.h"

#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"

// The install path and readme start empty; a UseLocalUserMaps default of 1 makes the getter report
// true until the registry says otherwise.
GameConfig::GameConfig()
    : userDataLeafName_(L"Ironvale 3 Emberfall"),
      screenshotsFolderName_(L"Screenshots"),
      replayFolderName_(L"Replays"),
      profileFolderName_(L"Profiles"),
      saveFolderName_(L"Save"),
      useLocalUserMaps_(1),
      mapPackVersion_(0x10000),
      version_(0x10000),
      hash_(0),
      language_("english"),
      baseUrl_(kDefaultBaseUrl),
      displayName_(L"Ironvale 3 Emberfall") {}

namespace {

// Text of any length; when the read gives nothing the member keeps its current value, usually the
// default.
void ReadText(HKEY key, const wchar_t* name, std::wstring& value) {
    if (auto text = ReadRegTextAnyLength(key, name)) value = *text;
}

void ReadText8(HKEY key, const char* name, std::string& value) {
    if (auto text = ReadRegTextAnyLength8(key, name)) value = *text;
}

// The read goes into a local that is copied only on success, so a failed read leaves the default
// in place.
void ReadNumber(HKEY key, const wchar_t* name, uint32_t& value) {
    uint32_t number = 0;
    if (ReadRegNumber(key, name, number)) value = number;
}

// The language counts only where the user has the main key: the user's own value first, else the
// machine's. Without the user's key the default stays, whatever the machine holds.
void ReadLanguage(HKEY machineKey, std::string& language) {
    RegKey userKey;
    if (!OpenRegKeyForRead(HKEY_CURRENT_USER, kMainKey, userKey)) return;
    // The user's value wins; the machine's is the fallback only once the user's key has opened.
    auto text = ReadRegTextAnyLength8(userKey.get(), "Language");
    if (!text) text = ReadRegTextAnyLength8(machineKey, "Language");
    if (text) language = *text;
}

}  // namespace

void GameConfig::LoadGameConfig() {
    // Set first: a load runs at most once, whatever it finds.
    if (loaded_) return;
    loaded_ = true;

    RegKey mainKey;
    // Without the machine's main key every value here keeps its default, the language too, even
    // when the user's key holds one.
    if (OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, mainKey)) {
        HKEY key = mainKey.get();
        ReadText(key, L"UserDataLeafName", userDataLeafName_);
        ReadText(key, L"ScreenshotsFolderName", screenshotsFolderName_);
        ReadText(key, L"ReplayFolderName", replayFolderName_);
        ReadText(key, L"ProfileFolderName", profileFolderName_);
        ReadText(key, L"SaveFolderName", saveFolderName_);
        ReadNumber(key, L"UseLocalUserMaps", useLocalUserMaps_);
        ReadNumber(key, L"MapPackVersion", mapPackVersion_);
        ReadNumber(key, L"Version", version_);
        ReadNumber(key, L"Hash", hash_);
        ReadLanguage(key, language_);
        ReadText8(key, "BaseURL", baseUrl_);
        ReadText(key, L"InstallPath", installPath_);
        ReadText(key, L"Readme", readme_);
    }

    // Opened on its own, so the display name can come from the registry even when the main key is
    // missing.
    RegKey secondKey;
    if (OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kSecondKey, secondKey))
        ReadText(secondKey.get(), L"DisplayName", displayName_);
}

const wchar_t* GameConfig::UserDataLeafName() {
    LoadGameConfig();
    return userDataLeafName_.c_str();
}

const wchar_t* GameConfig::ScreenshotsFolderName() {
    LoadGameConfig();
    return screenshotsFolderName_.c_str();
}

const wchar_t* GameConfig::ReplayFolderName() {
    LoadGameConfig();
    return replayFolderName_.c_str();
}

const wchar_t* GameConfig::ProfileFolderName() {
    LoadGameConfig();
    return profileFolderName_.c_str();
}

const wchar_t* GameConfig::SaveFolderName() {
    LoadGameConfig();
    return saveFolderName_.c_str();
}

bool GameConfig::UseLocalUserMaps() {
    LoadGameConfig();
    // Any nonzero number counts as true, for example 2.
    return useLocalUserMaps_ != 0;
}

uint32_t GameConfig::MapPackVersion() {
    LoadGameConfig();
    return mapPackVersion_;
}

uint32_t GameConfig::Version() {
    LoadGameConfig();
    return version_;
}

uint32_t GameConfig::Hash() {
    LoadGameConfig();
    return hash_;
}

const char* GameConfig::Language() {
    LoadGameConfig();
    return language_.c_str();
}

const char* GameConfig::BaseURL() {
    LoadGameConfig();
    return baseUrl_.c_str();
}

const wchar_t* GameConfig::InstallPath() {
    LoadGameConfig();
    return installPath_.c_str();
}

const wchar_t* GameConfig::Readme() {
    LoadGameConfig();
    return readme_.c_str();
}

const wchar_t* GameConfig::DisplayName() {
    LoadGameConfig();
    return displayName_.c_str();
}

// The key paths are constants and need no load.
const wchar_t* GameConfig::MainKeyPath() const {
    return kMainKey;
}

const char* GameConfig::MainKeyPath8() const {
    return kMainKey8;
}

const wchar_t* GameConfig::SecondKeyPath() const {
    return kSecondKey;
}

GameConfig& TheGameConfig() {
    static GameConfig config;
    return config;
}

bool ReadProductRegText(const char* subPath, const char* name, std::string& text) {
    std::string path = std::string(kMainKey8) + subPath;  // no separator: the caller brings its own
    // The user's key is tried only when the machine's read fails.
    return ReadRegText8(HKEY_LOCAL_MACHINE, path.c_str(), name, text) ||
           ReadRegText8(HKEY_CURRENT_USER, path.c_str(), name, text);
}
