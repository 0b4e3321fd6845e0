// Launch latency: the time from starting IVL3EP1.exe to the first instruction of the game it starts,
// against starting the same game program directly. Both are measured on one clock (the performance
// counter): before the start here, and first thing in the fake game, which records it in its log.
// Prints both medians and their ratio; the aim is a ratio of at most 1.2.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/e2e/Clock.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/GameLog.h"

namespace {

constexpr DWORD kLimitMs = 30000;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The counter at which the newest copy of the game started; 0 when none started since the count.
long long NewStartCounter(const GameLog& log, size_t startsBefore) {
    const std::vector<GameRecord> starts = log.Starts();
    return starts.size() > startsBefore ? starts.back().counter : 0;
}

// The game started directly, in the launcher folder, as the launcher would start it.
double DirectStartMs(const FixtureInstallation& fixture) {
    const size_t before = fixture.Game().Starts().size();
    ProgramStart start;
    start.program = fixture.GameProgram(L"1.0");
    start.currentFolder = fixture.LauncherDir();
    start.environment = {{L"IVL3_GAME_LOG", fixture.Game().Path()}};
    start.timeLimitMs = kLimitMs;
    const ProgramOutcome outcome = RunProgram(start);
    const long long gameStart = NewStartCounter(fixture.Game(), before);
    return gameStart != 0 ? MsBetween(outcome.startCounter, gameStart) : -1;
}

// A plain start of the launcher; it is ended once the game has started, so no run waits through the
// following.
double LauncherStartMs(const FixtureInstallation& fixture) {
    const size_t before = fixture.Game().Starts().size();
    ProgramStart start = fixture.LauncherStart(L"");
    start.timeLimitMs = kLimitMs;
    start.whileRunning = [&](DWORD) { return NewStartCounter(fixture.Game(), before) == 0; };
    const ProgramOutcome outcome = RunProgram(start);
    const long long gameStart = NewStartCounter(fixture.Game(), before);
    fixture.Game().WaitForEnds(before + 1, kLimitMs);
    return gameStart != 0 ? MsBetween(outcome.startCounter, gameStart) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    FixtureInstallation fixture;
    fixture.InstallGood();
    std::vector<double> direct;
    std::vector<double> launched;
    // Taken in turns, so that a slower phase of the machine weighs on both alike.
    for (int i = 0; i < runs; ++i) {
        const double d = DirectStartMs(fixture);
        const double l = LauncherStartMs(fixture);
        if (d < 0 || l < 0) {
            std::printf("run %d: the game did not start\n", i + 1);
            return 1;
        }
        direct.push_back(d);
        launched.push_back(l);
    }
    const double directMedian = Median(direct);
    const double launchedMedian = Median(launched);
    std::printf("launch latency over %d runs (median, ms): game started directly %.1f, through IVL3EP1 %.1f\n", runs,
                directMedian, launchedMedian);
    std::printf("ratio %.2f (aim: at most 1.2)\n", launchedMedian / directMedian);
    return 0;
}
