// The real launcher on fixture installations: a good start, and each start-up failure with its message
// and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestRegistry.h"

namespace {

// Starts and announces the game without following it, so the start-up scenarios that reach the game
// launch end at once.
constexpr wchar_t kStartOnly[] = L"-qvd_gl_nogenerate";
// The string manager's text while no string file is loaded.
constexpr wchar_t kNoStringsText[] = L"***FATAL*** String Manager failed to initialized properly";
constexpr wchar_t kNoPacksCaption[] = L"No Language Packs Found";
constexpr wchar_t kNoPacksText[] = L"Please install at least one language pack";
// Wine reports the Windows version named here to the one program.
constexpr wchar_t kLauncherAppDefaults[] = L"Software\\Wine\\AppDefaults\\IVL3EP1.exe";

// A good installation with one part taken away or changed.
struct Breakage {
    const char* name;
    std::function<void(FixtureInstallation&)> apply;
};

// A command line or a Windows version, with the case's name.
struct NamedText {
    const char* name;
    const wchar_t* text;
};

template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

void RemoveFile(const std::wstring& path) {
    ASSERT_TRUE(DeleteFileW(path.c_str())) << path;
}

constexpr DWORD kMenuLimitMs = 15000;

// A menu start stays in its window until the user leaves it: wait for the menu, close it as the close box
// would, and give back how the launcher ended. menuShown tells whether the menu window came up at all.
ProgramOutcome RunMenuAndClose(const FixtureInstallation& fixture, bool& menuShown) {
    BackgroundRun run(fixture.LauncherStart(L"-ui"));
    const DWORD processId = run.ProcessId();
    HWND menu = nullptr;
    menuShown = processId != 0 &&
                WaitUntil([&] { return (menu = TopWindowOf(processId, kMenuClass)) != nullptr || run.Ended(); },
                          kMenuLimitMs) &&
                menu != nullptr;
    if (menuShown) PostClose(menu);
    return run.Finish(kMenuLimitMs);
}

// The outcome of the start: the menu start is closed from outside once its window is up.
ProgramOutcome RunStart(const FixtureInstallation& fixture, const std::wstring& arguments) {
    if (arguments != L"-ui") return fixture.RunLauncher(arguments);
    bool menuShown = false;
    ProgramOutcome outcome = RunMenuAndClose(fixture, menuShown);
    EXPECT_TRUE(menuShown) << "no menu window of class RTS_GAME_LAUNCHER";
    EXPECT_FALSE(outcome.stopped) << "the launcher did not end when its menu was closed";
    return outcome;
}

}  // namespace

// A start that only starts the game (and leaves the following to another launcher) ends quietly once the
// game runs; a menu start opens the menu and ends quietly when it is closed, without starting the game. A
// plain start, which follows the game, is a scenario of its own (GameFollowing).
class GoodStart : public ::testing::TestWithParam<NamedText> {};

TEST_P(GoodStart, EndsWithoutMessage) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    const bool play = std::wstring(GetParam().text) == kStartOnly;
    ExpectQuietEnd(RunStart(fixture, GetParam().text), 0);
    ASSERT_TRUE(fixture.Game().WaitForEnds(play ? 1 : 0, 10000));
    EXPECT_EQ(fixture.Game().Starts().size(), play ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Launcher, GoodStart,
                         ::testing::Values(NamedText{"StartGameOnly", kStartOnly}, NamedText{"Menu", L"-ui"}),
                         NameOf<NamedText>);

TEST(ReplayFolder, IsCreatedInsideAnExistingUserDataFolder) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ASSERT_TRUE(MakeFolders(fixture.UserDataDir()));
    ExpectQuietEnd(fixture.RunLauncher(kStartOnly), 0);
    EXPECT_TRUE(FolderExists(fixture.ReplayDir()));
}

TEST(ReplayFolder, IsNotCreatedWithoutTheUserDataFolder) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ExpectQuietEnd(RunStart(fixture, L"-ui"), 0);
    EXPECT_TRUE(FolderExists(fixture.DocumentsDir()));
    EXPECT_FALSE(PathExists(fixture.UserDataDir()));
}

// The language pack archive only adds files; whether it is there, or even readable, changes nothing.
class LanguagePackArchive : public ::testing::TestWithParam<Breakage> {};

TEST_P(LanguagePackArchive, DoesNotMatterForTheStart) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    GetParam().apply(fixture);
    ExpectQuietEnd(fixture.RunLauncher(kStartOnly), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LanguagePackArchive,
    ::testing::Values(
        Breakage{"Missing",
                 [](FixtureInstallation& f) { RemoveFile(JoinPath(f.LauncherDir(), L"lang\\english.big")); }},
        Breakage{"NotAnArchive", [](FixtureInstallation& f) { f.AddLanguagePack(L"english", "not a BIG file"); }},
        Breakage{"Empty", [](FixtureInstallation& f) { f.AddLanguagePack(L"english", ""); }}),
    NameOf<Breakage>);

// Systems older than Windows XP are refused before any string file is loaded, so the string manager's
// fatal text is both caption and message.
class OldSystem : public ::testing::TestWithParam<NamedText> {};

TEST_P(OldSystem, IsRefusedWithTheFixedText) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ScopedRegText version(HKEY_CURRENT_USER, kLauncherAppDefaults, L"Version", GetParam().text);
    ExpectOneMessage(fixture.RunLauncher(L"-ui"), kNoStringsText, kNoStringsText, -1);
}

INSTANTIATE_TEST_SUITE_P(Launcher, OldSystem,
                         ::testing::Values(NamedText{"Windows2000", L"win2k"}, NamedText{"NT4", L"nt40"},
                                           NamedText{"Windows98", L"win98"}, NamedText{"Windows95", L"win95"}),
                         NameOf<NamedText>);

TEST(SupportedSystem, WindowsXpIsTheOldestAccepted) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ScopedRegText version(HKEY_CURRENT_USER, kLauncherAppDefaults, L"Version", L"winxp");
    ExpectQuietEnd(fixture.RunLauncher(kStartOnly), 0);
}

// Without a language to show its texts in, the launcher stops with its two fixed texts.
class NoLanguagePack : public ::testing::TestWithParam<Breakage> {};

TEST_P(NoLanguagePack, StopsWithTheFixedMessage) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    GetParam().apply(fixture);
    ExpectOneMessage(fixture.RunLauncher(L""), kNoPacksCaption, kNoPacksText, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, NoLanguagePack,
    ::testing::Values(Breakage{"NoLanguageValue",
                               [](FixtureInstallation&) { DeleteRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"Language"); }},
                      Breakage{"NoStringFile",
                               [](FixtureInstallation& f) {
                                   RemoveFile(JoinPath(f.LauncherDir(), L"Launcher\\english.csf"));
                               }},
                      Breakage{"NoLauncherFolder",
                               [](FixtureInstallation& f) { DeleteTree(JoinPath(f.LauncherDir(), L"Launcher")); }},
                      Breakage{"OnlyFilesThatAreNoLanguages",
                               [](FixtureInstallation& f) {
                                   // A rename that only changes letter case keeps the old name here, so the file is
                                   // written anew under the upper-case name.
                                   const std::wstring folder = JoinPath(f.LauncherDir(), L"Launcher");
                                   RemoveFile(JoinPath(folder, L"english.csf"));
                                   ASSERT_TRUE(CopyInto(StringTablePath(L"english"), JoinPath(folder, L"english.CSF")));
                                   ASSERT_TRUE(WriteBytes(JoinPath(folder, L"readme.txt"), std::string("read me")));
                                   ASSERT_TRUE(MakeFolders(JoinPath(folder, L"old.csf")));
                               }}),
    NameOf<Breakage>);

// Without the base game the expansion cannot run: an empty caption and the installed language's text.
class MissingBaseGame : public ::testing::TestWithParam<Breakage> {};

TEST_P(MissingBaseGame, StopsWithNoBaseGame) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    GetParam().apply(fixture);
    const std::wstring expected = NoBaseGameText(L"english");
    ASSERT_FALSE(expected.empty());
    ExpectOneMessage(fixture.RunLauncher(L"-ui"), L"", expected, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, MissingBaseGame,
    ::testing::Values(
        Breakage{"NoKey", [](FixtureInstallation&) { DeleteRegTree(HKEY_LOCAL_MACHINE, kBaseGameKey); }},
        Breakage{"NoProgram", [](FixtureInstallation& f) { RemoveFile(JoinPath(f.BaseGameDir(), L"ivl3.exe")); }},
        Breakage{
            "NoGameData",
            [](FixtureInstallation& f) { RemoveFile(JoinPath(f.BaseGameDir(), L"RetailExe\\1.0\\ivl3game.dat")); }},
        Breakage{"NoShaders",
                 [](FixtureInstallation& f) { RemoveFile(JoinPath(f.BaseGameDir(), L"Core\\1.0\\Shaders.big")); }},
        Breakage{"KeyNamesAnotherFolder",
                 [](FixtureInstallation& f) {
                     ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kBaseGameKey, L"InstallPath", f.LauncherDir()));
                 }}),
    NameOf<Breakage>);

TEST(BaseGame, KnownOnlyToTheUserIsAccepted) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    DeleteRegTree(HKEY_LOCAL_MACHINE, kBaseGameKey);
    fixture.RegisterBaseGame(HKEY_CURRENT_USER);
    ExpectQuietEnd(fixture.RunLauncher(kStartOnly), 0);
}

// A local patch list needs the installation's folder: without one the launcher says so in the
// installed language and stops before the base-game check.
class LocalPatchWithoutInstallPath : public ::testing::TestWithParam<Breakage> {};

TEST_P(LocalPatchWithoutInstallPath, StopsWithInstallProblem) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    GetParam().apply(fixture);
    DeleteRegTree(HKEY_LOCAL_MACHINE, kBaseGameKey);  // the base-game check is not reached
    const std::wstring caption = TableText(L"english", "Launcher:Caption");
    const std::wstring text = TableText(L"english", "PatchGet:InstallProblem");
    ASSERT_FALSE(caption.empty());
    ASSERT_FALSE(text.empty());
    ExpectOneMessage(fixture.RunLauncher(L"-applyPatch x"), caption, text, -1);
}

INSTANTIATE_TEST_SUITE_P(Launcher, LocalPatchWithoutInstallPath,
                         ::testing::Values(Breakage{"EmptyValue",
                                                    [](FixtureInstallation&) {
                                                        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey,
                                                                               L"InstallPath", L""));
                                                    }},
                                           Breakage{"NoValue",
                                                    [](FixtureInstallation&) {
                                                        DeleteRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath");
                                                    }}),
                         NameOf<Breakage>);

// With an installation folder the local patch start still checks the base game first.
TEST(LocalPatch, StillChecksTheBaseGame) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    DeleteRegTree(HKEY_LOCAL_MACHINE, kBaseGameKey);
    ExpectOneMessage(fixture.RunLauncher(L"-applyPatch x"), L"", NoBaseGameText(L"english"), -1);
}

namespace {

// The DLLs that a program's import table names, in lower case, read from the program mapped as an image
// (not run); empty when it cannot be mapped.
std::vector<std::string> ImportedLibraries(const std::wstring& program) {
    std::vector<std::string> names;
    ScopedModule module(LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return names;
    // The handle of a module loaded as a resource carries flags in its low bits.
    const auto* base = reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module.get()) & ~ULONG_PTR{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return names;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(name);
    }
    return names;
}

}  // namespace

// A play start needs neither pictures, sounds, downloads, signature checks nor common controls before it
// has created the game: those libraries are loaded at their first use, so the program does not import them.
TEST(PlayStart, LoadsNoLibraryItNeedsOnlyAfterTheGameStarted) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    const std::vector<std::string> imports = ImportedLibraries(fixture.LauncherExe());
    ASSERT_NE(std::find(imports.begin(), imports.end(), "user32.dll"), imports.end()) << "the table was not read";
    for (const char* late : {"gdiplus.dll", "ole32.dll", "crypt32.dll", "wininet.dll", "winmm.dll", "comctl32.dll"}) {
        SCOPED_TRACE(late);
        EXPECT_EQ(std::find(imports.begin(), imports.end(), late), imports.end());
    }
}
