#pragma once
// A fresh installation for one scenario, built from real files and real registry values the way the
// game's installer leaves them, and removed again at the end:
//   <build>\e2e-fixtures\<test>\Ironvale 3 Emberfall   the launcher folder (IVL3EP1.exe, Launcher\, lang\)
//   <build>\e2e-fixtures\<test>\Ironvale 3             the base game with its three marker files
//   <build>\e2e-fixtures\<test>\Documents              the user's documents folder for this scenario
//   <build>\e2e-fixtures\<test>\game.log               what the fake game recorded
// Each installed game version is a SKU file in the launcher folder whose "set-exe" line names a copy of
// the fake game, Game\<version>\ivl3game.exe; the launchers started here hand the fake game its log and
// this launcher's path (for a restart) through their environment.
// The scenario starts with none of the installation's keys; a scenario removes or adds parts as it needs.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/GameLog.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/ScenarioFolder.h"

class ScopedRegText;

inline constexpr wchar_t kMainKey[] = L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall";
inline constexpr wchar_t kBaseGameKey[] = L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3";
inline constexpr wchar_t kDefaultPackage[] = L"{5B0E6A3C-2D71-4F88-9C1A-E4D27F30B6A9}";

class FixtureInstallation {
public:
    FixtureInstallation();
    // The installation in a folder below parent (a drive of the scenario's own) instead of the build's.
    explicit FixtureInstallation(const std::wstring& parent);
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

    // A game version: IVL3EP1_<language>_<version>.SkuDef naming Game\<version>\ivl3game.exe, a copy of
    // the fake game.
    void AddGameVersion(const std::wstring& version, const std::wstring& language = L"english");
    std::wstring GameProgram(const std::wstring& version) const;
    std::wstring SkuFile(const std::wstring& version, const std::wstring& language = L"english") const;
    // A replay file in the replay folder with that header version; a wrong magic makes it unreadable.
    std::wstring AddReplay(const std::wstring& name, int major, int minor, bool readable = true);
    // A picture file below the launcher folder.
    void AddPicture(const std::wstring& relativePath, int width, int height, COLORREF colour);

    // Everything a complete English installation has, with game version 1.0.
    void InstallGood();

    // What an update needs beside the launcher: the build's patch library and update helper.
    void InstallUpdateParts();
    // The update service ("BaseURL"): an address or a folder path.
    void SetBaseUrl(const std::wstring& base);
    // The publisher's public key ("publisher.key", DER); with it every update must be signed.
    void InstallPublisherKey(const std::vector<uint8_t>& der);
    // A temporary folder of the scenario's own (TMP and TEMP of the launchers that an update scenario
    // starts), so that the update helper's copies go away with the scenario.
    std::wstring TempDir() const;

    // The start of the fixture's launcher from the fixture root with these arguments; a scenario adds the
    // fake game's settings (IVL3_GAME0_RUN_MS and the others) to its environment.
    ProgramStart LauncherStart(const std::wstring& arguments) const;
    // Starts the fixture's launcher and waits for its end.
    ProgramOutcome RunLauncher(const std::wstring& arguments) const;
    const GameLog& Game() const { return gameLog_; }

private:
    ScenarioFolder folder_;
    std::wstring root_;
    std::unique_ptr<ScopedRegText> documents_;
    GameLog gameLog_;
};

// A small BIG archive ("BIGF") holding the members (name, bytes).
std::string MakeBigArchive(const std::initializer_list<std::pair<std::string, std::string>>& members);
