// Menu start: the time from starting "IVL3EP1.exe -ui" to its menu window being visible, against the time
// from starting a minimal program to its one dialog being visible. Both are watched from here on the same
// clock; each program is closed once its window is seen. Prints both medians and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/Median.h"
#include "tests/e2e/Clock.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"

namespace {

constexpr DWORD kLimitMs = 30000;

// Milliseconds from the start to the first poll that sees a visible top-level window of the class; the
// program is then closed through its window. -1 when no window came.
double TimeToWindow(ProgramStart start, const wchar_t* className) {
    long long seen = 0;
    HWND window = nullptr;
    start.timeLimitMs = kLimitMs;
    start.whileRunning = [&](DWORD processId) {
        if (window == nullptr && (window = TopWindowOf(processId, className)) != nullptr) {
            seen = CounterNow();
            PostClose(window);
        }
        return true;
    };
    const ProgramOutcome outcome = RunProgram(start);
    return seen != 0 ? MsBetween(outcome.startCounter, seen) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    FixtureInstallation fixture;
    fixture.InstallGood();
    ProgramStart reference;
    reference.program = BuildPath(L"bench\\programs\\bench_one_dialog.exe");
    std::vector<double> menu;
    std::vector<double> dialog;
    for (int run = 0; run < runs; ++run) {
        const double menuMs = TimeToWindow(fixture.LauncherStart(L"-ui"), kMenuClass);
        const double dialogMs = TimeToWindow(reference, kDialogClass);
        if (menuMs < 0 || dialogMs < 0) {
            std::printf("run %d: a window did not show (menu %.1f ms, dialog %.1f ms)\n", run, menuMs, dialogMs);
            return 1;
        }
        menu.push_back(menuMs);
        dialog.push_back(dialogMs);
    }
    const double menuMedian = Median(menu);
    const double dialogMedian = Median(dialog);
    std::printf("menu start, %d runs (window seen by polling every 20 ms)\n", runs);
    std::printf("  IVL3EP1.exe -ui to the menu window:   median %8.1f ms\n", menuMedian);
    std::printf("  one-dialog program to its dialog:     median %8.1f ms\n", dialogMedian);
    std::printf("  ratio menu / one dialog:              %8.2f\n", menuMedian / dialogMedian);
    return 0;
}
