// The real launcher starting the fake game: which version it chooses through the SKU files, a replay
// header or the command line, and the exact command line the game gets. These starts use
// "-qvd_gl_nogenerate", with which the launcher starts and announces the game and ends at once, so no
// scenario here waits through the following.
#include <gtest/gtest.h>

#include <vector>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/GameLog.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/support/FileTree.h"

namespace {

constexpr wchar_t kStartOnly[] = L"-qvd_gl_nogenerate";

enum class Replay { None, Readable, Unreadable };

struct VersionCase {
    const char* name;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> skuFiles;  // (language, version)
    const wchar_t* arguments;  // after "-qvd_gl_nogenerate"; a replay pair follows when there is one
    Replay replay;             // a replay recorded with version 1.1
    const wchar_t* started;    // the version whose program runs; nullptr: none runs
    const wchar_t* missing;    // the version named in the message when none runs
};

std::string NameOf(const ::testing::TestParamInfo<VersionCase>& info) {
    return info.param.name;
}

}  // namespace

class VersionChoice : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionChoice, StartsTheProgramOfTheChosenVersion) {
    const VersionCase& c = GetParam();
    FixtureInstallation fixture;
    fixture.InstallGood();
    ASSERT_TRUE(DeleteFileW(fixture.SkuFile(L"1.0").c_str()));
    for (const auto& [language, version] : c.skuFiles) fixture.AddGameVersion(version, language);
    std::wstring arguments = std::wstring(kStartOnly) + L" " + c.arguments;
    if (c.replay != Replay::None) {
        const std::wstring replay = fixture.AddReplay(L"Last Replay.EFReplay", 1, 1, c.replay == Replay::Readable);
        arguments += L" -replayGame \"" + replay + L"\"";
    }
    if (::testing::Test::HasFatalFailure()) return;

    const ProgramOutcome outcome = fixture.RunLauncher(arguments);
    ASSERT_TRUE(fixture.Game().WaitForEnds(c.started != nullptr ? 1 : 0, 10000));
    const std::vector<GameRecord> starts = fixture.Game().Starts();
    if (c.started != nullptr) {
        ExpectQuietEnd(outcome, 0);
        ASSERT_EQ(starts.size(), 1u);
        std::wstring rest;
        EXPECT_TRUE(ArgumentsAfterProgram(starts[0].commandLine, fixture.GameProgram(c.started), rest))
            << starts[0].commandLine;
    } else {
        ExpectOneMessage(outcome, TableText(L"english", "Launcher:LauncherErrorCaption"),
                         MissingVersionText(L"english", c.missing), 0);
        EXPECT_TRUE(starts.empty());
    }
}

// Versions compare as text, the current language's files alone count, a readable replay names its
// version and outranks "-runver", an unreadable one leaves the newest.
INSTANTIATE_TEST_SUITE_P(
    Launcher, VersionChoice,
    ::testing::Values(
        VersionCase{"NewestOfThree",
                    {{L"english", L"1.0"}, {L"english", L"1.1"}, {L"english", L"1.2"}},
                    L"",
                    Replay::None,
                    L"1.2",
                    nullptr},
        VersionCase{
            "ComparedAsText", {{L"english", L"1.9"}, {L"english", L"1.10"}}, L"", Replay::None, L"1.9", nullptr},
        VersionCase{
            "OtherLanguageNotUsed", {{L"english", L"1.0"}, {L"german", L"1.2"}}, L"", Replay::None, L"1.0", nullptr},
        VersionCase{"OnlyOtherLanguage", {{L"german", L"1.2"}}, L"", Replay::None, nullptr, L"1.0"},
        VersionCase{"RunverChoosesAnOlderOne",
                    {{L"english", L"1.0"}, {L"english", L"1.1"}, {L"english", L"1.2"}},
                    L"-runver 1.1",
                    Replay::None,
                    L"1.1",
                    nullptr},
        VersionCase{"RunverNotInstalled",
                    {{L"english", L"1.0"}, {L"english", L"1.2"}},
                    L"-runver 1.1",
                    Replay::None,
                    nullptr,
                    L"1.1"},
        // A version names a definition file of the launcher's folder, never a path: the player is told it
        // is missing.
        VersionCase{"RunverIsANameNotAPath",
                    {{L"english", L"1.1"}, {L"english", L"1.2"}},
                    L"-runver 1.1\\..\\1.2",
                    Replay::None,
                    nullptr,
                    L"1.1\\..\\1.2"},
        VersionCase{"ReplayNamesItsVersion",
                    {{L"english", L"1.0"}, {L"english", L"1.1"}, {L"english", L"1.2"}},
                    L"",
                    Replay::Readable,
                    L"1.1",
                    nullptr},
        VersionCase{"ReplayOutranksRunver",
                    {{L"english", L"1.0"}, {L"english", L"1.1"}, {L"english", L"1.2"}},
                    L"-runver 1.0",
                    Replay::Readable,
                    L"1.1",
                    nullptr},
        VersionCase{"UnreadableReplayGetsTheNewest",
                    {{L"english", L"1.0"}, {L"english", L"1.1"}, {L"english", L"1.2"}},
                    L"",
                    Replay::Unreadable,
                    L"1.2",
                    nullptr}),
    NameOf);

// Pass-through tokens in their order with the replay pair where it stood (quotes kept), then the quoted
// "-config" argument, and one blank after every argument; the game runs in the launcher folder.
TEST(GameCommandLine, KeepsTheArgumentsInOrderWithTheConfigLast) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    fixture.AddGameVersion(L"1.1");
    fixture.AddGameVersion(L"1.2");
    const std::wstring replay = fixture.AddReplay(L"Ashen Pass.EFReplay", 1, 1);
    const std::wstring tokens = L"-win -xres 1024 -replayGame \"" + replay + L"\" -mod \"My Mod.big\" -quickstart";
    if (::testing::Test::HasFatalFailure()) return;

    ExpectQuietEnd(fixture.RunLauncher(std::wstring(kStartOnly) + L" " + tokens), 0);
    ASSERT_TRUE(fixture.Game().WaitForEnds(1, 10000));
    const std::vector<GameRecord> starts = fixture.Game().Starts();
    ASSERT_EQ(starts.size(), 1u);
    std::wstring arguments;
    ASSERT_TRUE(ArgumentsAfterProgram(starts[0].commandLine, fixture.GameProgram(L"1.1"), arguments))
        << starts[0].commandLine;
    EXPECT_EQ(arguments, std::wstring(kStartOnly) + L" " + tokens + L" -config \"" + fixture.SkuFile(L"1.1") + L"\" ");
    EXPECT_EQ(CompareStringOrdinal(starts[0].folder.c_str(), -1, fixture.LauncherDir().c_str(), -1, TRUE), CSTR_EQUAL)
        << starts[0].folder;
}
