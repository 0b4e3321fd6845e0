// The real launcher following the fake game: the grace period after an early end, a long game followed
// to its end, the close event and the splash, a second start while a game is followed, an announcement
// of process id 0, and a restart announced by a second launcher. The grace period makes every scenario
// here last at least 20 s, so each one checks several things of one run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/Clock.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/GameLog.h"
#include "tests/e2e/LauncherWindows.h"
#include "tests/e2e/ScenarioChecks.h"

namespace {

constexpr double kGracePeriodMs = 20000;
// Loose bounds for "at once" and "not much later": Wine and a busy machine add their own delays.
constexpr double kPromptMs = 1000;
constexpr double kLateMs = 5000;

// Whether the launcher showed its splash, at one poll.
struct SplashSample {
    long long counter;
    bool shown;
};

// Records at every poll whether the launcher's splash is there.
class SplashWatch {
public:
    SplashWatch() : caption_(TableText(L"english", "Launcher:Caption")) {}

    void Poll(DWORD launcherId) { samples_.push_back({CounterNow(), !DialogsOf(launcherId, caption_).empty()}); }
    bool EverShown() const {
        for (const SplashSample& sample : samples_)
            if (sample.shown) return true;
        return false;
    }
    // The first poll after the last one that saw the splash; 0 when the splash was never seen or was
    // there to the end.
    long long GoneAt() const {
        for (size_t i = samples_.size(); i-- > 0;)
            if (samples_[i].shown) return i + 1 < samples_.size() ? samples_[i + 1].counter : 0;
        return 0;
    }
    long long LastShownAt() const {
        for (size_t i = samples_.size(); i-- > 0;)
            if (samples_[i].shown) return samples_[i].counter;
        return 0;
    }
    const std::wstring& Caption() const { return caption_; }

private:
    std::wstring caption_;
    std::vector<SplashSample> samples_;
};

const GameRecord* FindRecord(const std::vector<GameRecord>& records, bool isStart, int generation) {
    for (const GameRecord& record : records)
        if (record.isStart == isStart && record.generation == generation) return &record;
    return nullptr;
}

}  // namespace

// Play: the game is started with the pass-through tokens and the "-config" argument, and although it
// ends after 2 s (asking for the update check) the launcher follows it until 20 s have passed, the splash
// still shown; the update state then finds no update in the installation's (empty) update folder and
// ends the run.
TEST(GameFollowing, EarlyEndIsFollowedThroughTheGracePeriod) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    fixture.SetBaseUrl(fixture.Root() + L"\\NoUpdates");
    ASSERT_FALSE(TableText(L"english", "Launcher:Caption").empty());
    ProgramStart start = fixture.LauncherStart(L"-win -mod \"My Mod.big\"");
    start.environment.push_back({L"IVL3_GAME0_RUN_MS", L"2000"});
    start.environment.push_back({L"IVL3_GAME0_EXIT_CODE", L"123456789"});
    SplashWatch splash;
    start.whileRunning = [&](DWORD launcherId) {
        splash.Poll(launcherId);
        return true;
    };

    const ProgramOutcome outcome = RunProgram(start);
    ExpectOneMessage(outcome, TableText(L"english", "Launcher:Caption"),
                     TableText(L"english", "PatchGet:NoPatchesAvailable"), 0);
    const std::vector<GameRecord> records = fixture.Game().Read();
    const GameRecord* started = FindRecord(records, true, 0);
    const GameRecord* ended = FindRecord(records, false, 0);
    ASSERT_NE(started, nullptr);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->exitCode, 123456789);
    std::wstring arguments;
    EXPECT_TRUE(ArgumentsAfterProgram(started->commandLine, fixture.GameProgram(L"1.0"), arguments));
    EXPECT_EQ(arguments, L"-win -mod \"My Mod.big\" -config \"" + fixture.SkuFile(L"1.0") + L"\" ");

    const double launcherRanMs = MsBetween(outcome.startCounter, outcome.endCounter);
    EXPECT_GE(launcherRanMs, kGracePeriodMs);
    EXPECT_LT(launcherRanMs, kGracePeriodMs + kLateMs);
    EXPECT_TRUE(splash.EverShown());
    EXPECT_GT(splash.LastShownAt(), ended->counter) << "the splash went with the game, not with the following";
}

// A game that runs past the grace period is followed until it ends, and the launcher ends promptly then.
// Meanwhile: the game's close event takes the splash away while the following goes on, an announcement
// of process id 0 changes nothing, and a second plain start brings the game's window forward and ends.
TEST(GameFollowing, LongGameIsFollowedToItsEnd) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    ProgramStart start = fixture.LauncherStart(L"");
    start.environment.push_back({L"IVL3_GAME0_ANNOUNCE0_MS", L"1000"});
    start.environment.push_back({L"IVL3_GAME0_SIGNAL_MS", L"3000"});
    start.environment.push_back({L"IVL3_GAME0_RUN_MS", L"23000"});
    start.environment.push_back({L"IVL3_GAME0_EXIT_CODE", L"7"});
    SplashWatch splash;
    bool secondStartDone = false;
    bool windowHiddenBefore = false;
    bool windowShownAfter = false;
    bool windowForegroundAfter = false;
    ProgramOutcome second;
    start.whileRunning = [&](DWORD launcherId) {
        splash.Poll(launcherId);
        // Once the splash is gone, the game's window is up: time for the second start.
        if (!secondStartDone && splash.GoneAt() != 0) {
            secondStartDone = true;
            windowHiddenBefore = FindGameWindow() != nullptr && !IsWindowVisible(FindGameWindow());
            second = fixture.RunLauncher(L"");
            windowShownAfter = IsWindowVisible(FindGameWindow()) != FALSE;
            windowForegroundAfter = FindGameWindow() != nullptr && GetForegroundWindow() == FindGameWindow();
        }
        return true;
    };

    const ProgramOutcome outcome = RunProgram(start);
    ExpectQuietEnd(outcome, 0);
    const std::vector<GameRecord> records = fixture.Game().Read();
    const GameRecord* started = FindRecord(records, true, 0);
    const GameRecord* ended = FindRecord(records, false, 0);
    ASSERT_NE(started, nullptr);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(fixture.Game().Starts().size(), 1u) << "the second start started a game";
    EXPECT_EQ(ended->exitCode, 7);

    // Followed to the end, not only through the grace period, and not much longer.
    const double endToEndMs = MsBetween(ended->counter, outcome.endCounter);
    EXPECT_GE(endToEndMs, 0) << "the launcher ended before the game";
    EXPECT_LT(endToEndMs, kPromptMs);

    // The splash was there until the game's event, then gone while the launcher still followed.
    EXPECT_TRUE(splash.EverShown());
    ASSERT_NE(splash.GoneAt(), 0) << "the splash stayed";
    const double goneAfterStartMs = MsBetween(started->counter, splash.GoneAt());
    EXPECT_GE(goneAfterStartMs, 3000) << "the splash went before the event";
    EXPECT_LT(goneAfterStartMs, 3000 + kPromptMs);

    ASSERT_TRUE(secondStartDone);
    ExpectQuietEnd(second, 0);
    EXPECT_TRUE(windowHiddenBefore);
    EXPECT_TRUE(windowShownAfter);
    EXPECT_TRUE(windowForegroundAfter);
}

// The game restarts itself: it starts a launcher with "-qvd_gl_nogenerate" and its own arguments and
// ends. That launcher, not stopped by the guard that the first one holds, starts the successor and
// announces it; the first launcher follows the successor to its end, whose exit code (the update
// request) is the one that counts. The update state is not built yet and ends the run quietly.
TEST(GameFollowing, AnnouncedSuccessorIsFollowed) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    fixture.SetBaseUrl(fixture.Root() + L"\\NoUpdates");
    ProgramStart start = fixture.LauncherStart(L"-win");
    start.environment.push_back({L"IVL3_GAME0_RESTART_MS", L"1000"});
    start.environment.push_back({L"IVL3_GAME0_EXIT_CODE", L"5"});
    start.environment.push_back({L"IVL3_GAME1_RUN_MS", L"22000"});
    start.environment.push_back({L"IVL3_GAME1_EXIT_CODE", L"123456789"});

    const ProgramOutcome outcome = RunProgram(start);
    ExpectOneMessage(outcome, TableText(L"english", "Launcher:Caption"),
                     TableText(L"english", "PatchGet:NoPatchesAvailable"), 0);
    const std::vector<GameRecord> records = fixture.Game().Read();
    const GameRecord* first = FindRecord(records, true, 0);
    const GameRecord* firstEnd = FindRecord(records, false, 0);
    const GameRecord* successor = FindRecord(records, true, 1);
    const GameRecord* successorEnd = FindRecord(records, false, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(firstEnd, nullptr);
    ASSERT_NE(successor, nullptr) << "the restarting launcher did not start the successor";
    ASSERT_NE(successorEnd, nullptr);
    EXPECT_EQ(firstEnd->exitCode, 5);
    EXPECT_EQ(successorEnd->exitCode, 123456789);

    // The successor got the restart's arguments: the switch, then the game's own arguments.
    std::wstring firstArguments;
    std::wstring successorArguments;
    ASSERT_TRUE(ArgumentsAfterProgram(first->commandLine, fixture.GameProgram(L"1.0"), firstArguments));
    ASSERT_TRUE(ArgumentsAfterProgram(successor->commandLine, fixture.GameProgram(L"1.0"), successorArguments));
    EXPECT_EQ(successorArguments.rfind(L"-qvd_gl_nogenerate " + firstArguments, 0), 0u) << successorArguments;

    // Followed to the successor's end, which came after the grace period.
    const double endToEndMs = MsBetween(successorEnd->counter, outcome.endCounter);
    EXPECT_GE(endToEndMs, 0) << "the launcher ended before the successor";
    EXPECT_LT(endToEndMs, kPromptMs);
    EXPECT_GT(MsBetween(outcome.startCounter, successorEnd->counter), kGracePeriodMs);
}
