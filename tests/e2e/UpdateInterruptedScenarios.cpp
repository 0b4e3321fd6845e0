// An update killed while it put its files in place (the test build of the patch library stops the launcher
// there) leaves its journal and files set aside as "*.old~". Whatever the launcher is started with next, it
// puts the installation back together before it starts the game or shows the menu, and says so.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"

namespace {

// Read by the test build of the patch library: it ends the launcher with exit code 77 after so many moves.
constexpr wchar_t kHaltAfterMoves[] = L"IVL3_PATCHW32_HALT_AFTER_MOVES";
constexpr int kHaltedExitCode = 77;
constexpr wchar_t kJournal[] = L"patchw32.journal~";

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

int CountFiles(const std::wstring& pattern) {
    WIN32_FIND_DATAW found;
    HANDLE listing = FindFirstFileW(pattern.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do ++count;
    while (FindNextFileW(listing, &found));
    FindClose(listing);
    return count;
}

// Runs the 1.0 to 1.1 update from a local folder with the halting library, which stops the launcher after
// the third move: two files of three set aside, none moved in.
void LeaveHalfCommittedUpdate(FixtureInstallation& fixture) {
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(Update10To11().Publish(served, NarrowAscii(served)));
    fixture.SetBaseUrl(served);
    const std::wstring library = JoinPath(fixture.LauncherDir(), L"patchw32.dll");
    ASSERT_TRUE(CopyInto(BuildPath(L"patchkit\\patchw32_halting.dll"), library)) << "the halting library is not built";
    SetEnvironmentVariableW(kHaltAfterMoves, L"2");
    BoxDesk desk;
    const UpdateRun halted = RunUpdate(fixture, L"-getPatch", desk);
    SetEnvironmentVariableW(kHaltAfterMoves, nullptr);
    ASSERT_TRUE(CopyInto(BuildPath(L"patchkit\\patchw32.dll"), library));
    ASSERT_EQ(halted.outcome.exitCode, kHaltedExitCode) << "the update was not stopped in its commit";
    ASSERT_TRUE(PathExists(JoinPath(fixture.LauncherDir(), kJournal))) << "no journal was left";
    ASSERT_EQ(CountFiles(JoinPath(fixture.LauncherDir(), L"Data\\*.old~")), 2);
    ASSERT_FALSE(IsUnchanged10(fixture)) << "the installation was left whole";
}

// A journal that names a file no patch may touch: it cannot be undone, so nothing is moved.
void LeaveDamagedJournal(FixtureInstallation& fixture) {
    ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), kJournal),
                           std::string("patchw32 journal 1\r\nS ..\\..\\outside.txt\r\nend\r\n")));
}

struct InterruptedCase {
    const char* name;
    void (*prepare)(FixtureInstallation&);
    const wchar_t* arguments;
    const char* caption;
    const char* message;
    bool gameStarts;  // else the menu opens
    bool undone;      // the installation is 1.0 again and the journal gone
};

std::string NameOfCase(const ::testing::TestParamInfo<InterruptedCase>& info) {
    return info.param.name;
}

}  // namespace

class UpdateInterruptedAtStart : public ::testing::TestWithParam<InterruptedCase> {};

TEST_P(UpdateInterruptedAtStart, IsResolvedBeforeTheGameOrTheMenu) {
    const InterruptedCase& c = GetParam();
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_NO_FATAL_FAILURE(c.prepare(fixture));

    // What the disk and the game log held while the launcher's first message was up.
    bool boxSeen = false;
    bool wholeAtBox = false;
    size_t gamesAtBox = 0;
    BoxDesk desk([&](const SeenBox&) {
        if (!boxSeen) {
            boxSeen = true;
            wholeAtBox = IsUnchanged10(fixture) && !PathExists(JoinPath(fixture.LauncherDir(), kJournal));
            gamesAtBox = fixture.Game().Starts().size();
        }
        return IDOK;
    });
    const UpdateRun run = RunUpdate(fixture, c.arguments, desk);
    ExpectOneMessage(run.outcome, English(c.caption), English(c.message), 0);
    EXPECT_EQ(gamesAtBox, 0u) << "the game started before the message";
    EXPECT_EQ(wholeAtBox, c.undone);
    EXPECT_EQ(run.menuShown, !c.gameStarts);
    ASSERT_TRUE(fixture.Game().WaitForEnds(c.gameStarts ? 1 : 0, 10000));
    EXPECT_EQ(fixture.Game().Starts().size(), c.gameStarts ? 1u : 0u);
    if (c.undone) {
        EXPECT_TRUE(IsUnchanged10(fixture));
        EXPECT_EQ(CountFiles(JoinPath(fixture.LauncherDir(), L"Data\\*.old~")), 0);
        EXPECT_EQ(CountFiles(JoinPath(fixture.LauncherDir(), L"Data\\*.new~")), 0);
        // And the update applies from there.
        BoxDesk again;
        const UpdateRun update = RunUpdate(fixture, L"-getPatch", again);
        ExpectOneMessage(update.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
        EXPECT_TRUE(IsUpdated11(fixture));
    } else {
        EXPECT_TRUE(PathExists(JoinPath(fixture.LauncherDir(), kJournal))) << "the journal was dropped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateInterruptedAtStart,
    ::testing::Values(InterruptedCase{"PlainStart", LeaveHalfCommittedUpdate, L"", "Launcher:Caption",
                                      "Launcher:InterruptedUpdateUndone", true, true},
                      InterruptedCase{"MenuStart", LeaveHalfCommittedUpdate, L"-ui", "Launcher:Caption",
                                      "Launcher:InterruptedUpdateUndone", false, true},
                      InterruptedCase{"PlainStartWithADamagedJournal", LeaveDamagedJournal, L"",
                                      "Launcher:ErrorCaption", "Launcher:InterruptedUpdateUnresolved", false, false}),
    NameOfCase);
