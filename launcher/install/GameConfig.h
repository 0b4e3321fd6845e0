#pragma once
// The installation's values from the registry, each with its built-in default. Loaded once, on the first
// getter call; text pointers stay valid as long as the object lives.
#include <cstdint>
#include <string>

class GameConfig {
public:
    GameConfig();
    void LoadGameConfig();  // does nothing after its first run

    const wchar_t* UserDataLeafName();
    const wchar_t* ScreenshotsFolderName();
    const wchar_t* ReplayFolderName();
    const wchar_t* ProfileFolderName();
    const wchar_t* SaveFolderName();
    bool UseLocalUserMaps();
    uint32_t MapPackVersion();
    uint32_t Version();
    uint32_t Hash();
    const char* Language();
    const char* BaseURL();
    const wchar_t* InstallPath();
    const wchar_t* Readme();
    const wchar_t* DisplayName();
    const wchar_t* MainKeyPath() const;
    const char* MainKeyPath8() const;
    const wchar_t* SecondKeyPath() const;

private:
    bool loaded_ = false;
    std::wstring userDataLeafName_;
    std::wstring screenshotsFolderName_;
    std::wstring replayFolderName_;
    std::wstring profileFolderName_;
    std::wstring saveFolderName_;
    uint32_t useLocalUserMaps_;
    uint32_t mapPackVersion_;
    uint32_t version_;
    uint32_t hash_;
    std::string language_;
    std::string baseUrl_;
    std::wstring installPath_;
    std::wstring readme_;
    std::wstring displayName_;
};

// The one table of the process.
GameConfig& TheGameConfig();

// The update service used when the registry names none. Only the path belongs to the service's layout.
inline constexpr char kDefaultBaseUrl[] = "http://updates.brightmoor.example/relaydex/ivl3_ep1";

// The main key followed directly by subPath; machine-wide first, then the user's.
bool ReadProductRegText(const char* subPath, const char* name, std::string& text);
