// Follow-loop cost: the processor time the launcher uses while it follows a running game, as a share of
// one core. The launcher follows a game that runs for the given time (60 s by default); the share is
// taken from the launcher's process times between a first look, once the start-up is over, and its end.
// The aim is less than 0.2 %.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/base/ScopedWin.h"
#include "tests/e2e/Clock.h"
#include "tests/e2e/FixtureInstallation.h"

namespace {

constexpr double kSettleMs = 5000;  // the start-up and the splash are done by then

// Kernel and user time of the process so far, in milliseconds; negative when it cannot be read.
double ProcessorMs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (process == nullptr || !GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
    auto hundredNs = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(hundredNs(kernel) + hundredNs(user)) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(25, std::atoi(argv[1])) : 60;
    FixtureInstallation fixture;
    fixture.InstallGood();
    ProgramStart start = fixture.LauncherStart(L"");
    start.environment.push_back({L"IVL3_GAME0_RUN_MS", std::to_wstring(seconds * 1000)});
    start.timeLimitMs = static_cast<DWORD>(seconds + 30) * 1000;

    ScopedHandle launcher;
    const long long began = CounterNow();
    double firstProcessorMs = -1;
    long long firstCounter = 0;
    start.whileRunning = [&](DWORD processId) {
        if (!launcher) launcher.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (firstCounter == 0 && MsBetween(began, CounterNow()) >= kSettleMs) {
            firstCounter = CounterNow();
            firstProcessorMs = ProcessorMs(launcher.get());
        }
        return true;
    };
    const ProgramOutcome outcome = RunProgram(start);
    const double lastProcessorMs = ProcessorMs(launcher.get());
    if (firstCounter == 0 || firstProcessorMs < 0 || lastProcessorMs < 0) {
        std::printf("the launcher's process times could not be read\n");
        return 1;
    }
    const double wallMs = MsBetween(firstCounter, outcome.endCounter);
    const double usedMs = lastProcessorMs - firstProcessorMs;
    std::printf("follow loop: launcher used %.1f ms of processor time in %.1f s of following\n", usedMs,
                wallMs / 1000);
    std::printf("share of one core %.3f %% (aim: below 0.2 %%)\n", 100.0 * usedMs / wallMs);
    return 0;
}
