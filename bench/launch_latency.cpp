// Launch latency: the time from starting IVL3EP1.exe to the first instruction of the game it starts,
// against starting the same game program directly. Both are measured on one clock (the performance
// counter): before the start here, and first thing in the fake game, which records it in its log.
// The floor is measured in the same runs: bench_minimal_launcher does only what any launcher of this kind
// must (a GUI process, one marker window, then the game's start), so its ratio to the direct start is what
// no launcher goes below on this machine. Prints the medians and both ratios; the aim is at most 2.2.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Median.h"
#include "bench/MinimalLauncher.h"
#include "tests/e2e/Clock.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/GameLog.h"

namespace {

constexpr DWORD kLimitMs = 30000;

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

// From the start of a program that starts the game to the game's first instruction. The program is ended
// once the game has started, so no run waits through the following.
double GameStartThroughMs(const FixtureInstallation& fixture, ProgramStart start) {
    const size_t before = fixture.Game().Starts().size();
    start.timeLimitMs = kLimitMs;
    start.whileRunning = [&](DWORD) { return NewStartCounter(fixture.Game(), before) == 0; };
    const ProgramOutcome outcome = RunProgram(start);
    // A launcher may end as soon as the game is created, before the game has written its start.
    fixture.Game().WaitForEnds(before + 1, kLimitMs);
    const long long gameStart = NewStartCounter(fixture.Game(), before);
    return gameStart != 0 ? MsBetween(outcome.startCounter, gameStart) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    FixtureInstallation fixture;
    fixture.InstallGood();
    std::vector<double> direct;
    std::vector<double> launched;
    std::vector<double> minimal;
    // Taken in turns, so that a slower phase of the machine weighs on all alike.
    for (int i = 0; i < runs; ++i) {
        const double d = DirectStartMs(fixture);
        const double l = GameStartThroughMs(fixture, fixture.LauncherStart(L""));
        const double f = GameStartThroughMs(fixture, MinimalLauncherStart(fixture));
        if (d < 0 || l < 0 || f < 0) {
            std::printf("run %d: the game did not start\n", i + 1);
            return 1;
        }
        direct.push_back(d);
        launched.push_back(l);
        minimal.push_back(f);
    }
    const double directMedian = Median(direct);
    const double launchedMedian = Median(launched);
    const double floorMedian = Median(minimal);
    std::printf("launch latency over %d runs (median, ms): game started directly %.1f, through IVL3EP1 %.1f\n", runs,
                directMedian, launchedMedian);
    std::printf("floor (median, ms): through the minimal launcher %.1f\n", floorMedian);
    std::printf("ratio %.2f (aim: at most 2.2), floor ratio %.2f; the launcher's own share over the floor %.1f ms\n",
                launchedMedian / directMedian, floorMedian / directMedian, launchedMedian - floorMedian);
    return 0;
}
