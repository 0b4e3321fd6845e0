#pragma once
// A fresh installation for one scenario, built from real files and real registry values the way the
// game's installer leaves them, and removed again at the end:
//   <build>\e2e-fixtures\<test>\Ironvale 3 Emberfall   the launcher folder (IVL3EP1.exe, Launcher\, lang\)
//   <build>\e2e-fixtures\<test>\Ironvale 3             the base game with its three marker files
//   <build>\e2e-fixtures\<test>\Documents              the user's documents folder for this scenario
// The scenario starts with none of the installation's keys; a scenario removes or adds parts as it needs.
#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/ScenarioFolder.h"

class ScopedRegText;

inline constexpr wchar_t kMainKey[] = L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall";
inline constexpr wchar_t kBaseGameKey[] = L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3";
inline constexpr wchar_t kDefaultPackage[] = L"{5B0E6A3C-2D71-4F88-9C1A-E4D27F30B6A9}";

class FixtureInstallation {
public:
    FixtureInstallation();
    FixtureInstallation(const FixtureInstallation&) = delete;
    FixtureInstallation& operator=(const FixtureInstallation&) = delete;
    ~FixtureInstallation();

    const std::wstring& Root() const { return root_; }
    std::wstring LauncherDir() const;
    std::wstring LauncherExe() const;
    std::wstring BaseGameDir() const;
    std::wstring DocumentsDir() const;
    std::wstring UserDataDir() const;  // Documents\Ironvale 3 Emberfall
    std::wstring ReplayDir() const;    // its Replays folder

    // Parts of an installation.
    void CopyLauncher();
    void AddLanguage(const std::wstring& language);  // Launcher\<language>.csf, the build's table
    void AddLanguagePack(const std::wstring& language, const std::string& bytes);  // lang\<language>.big
    void AddBaseGameFiles();
    void RegisterExpansion(const std::wstring& machineLanguage);  // InstallPath, Language, Package
    void RegisterBaseGame(HKEY root);
    void SetUserLanguage(const std::wstring& language);
    void SetMachineLanguage(const std::wstring& language);

    // Everything a complete English installation has.
    void InstallGood();

    // Starts the fixture's launcher from the fixture root with these arguments and waits for its end.
    ProgramOutcome RunLauncher(const std::wstring& arguments) const;

private:
    ScenarioFolder folder_;
    std::wstring root_;
    std::unique_ptr<ScopedRegText> documents_;
};

// A small BIG archive ("BIGF") holding the members (name, bytes).
std::string MakeBigArchive(const std::initializer_list<std::pair<std::string, std::string>>& members);
