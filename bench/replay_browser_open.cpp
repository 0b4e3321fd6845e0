// Replay browser: the time from asking the menu for the browser to the browser showing all its rows, with
// 10 000 replay files in the replay folder, against the same with an empty folder. Prints both medians.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/Clock.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"

namespace {

constexpr DWORD kLimitMs = 120000;
constexpr int kReplayList = 1044;
constexpr int kReplayBrowser = 2109;
constexpr int kQuit = 2104;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One opening of the browser in a launcher showing its menu; -1 when it did not open with all rows.
double OpenMs(DWORD processId, HWND menu, int rows) {
    const std::wstring caption = TableText(L"english", "REPLAYBROWSER:TITLEBAR");
    const long long asked = CounterNow();
    PostCommand(menu, kReplayBrowser);
    HWND browser = nullptr;
    const bool open = WaitUntil(
        [&] {
            browser = DialogOf(processId, caption);
            return browser != nullptr && ListRowCount(ControlOf(browser, kReplayList)) == rows;
        },
        kLimitMs);
    const long long shown = CounterNow();
    if (browser != nullptr) PostCommand(browser, IDCANCEL);
    WaitUntil([&] { return !IsWindow(browser); }, kLimitMs);
    return open ? MsBetween(asked, shown) : -1;
}

std::vector<double> Measure(const FixtureInstallation& fixture, int rows, int runs) {
    std::vector<double> times;
    BackgroundRun run(fixture.LauncherStart(L"-ui"));
    const DWORD processId = run.ProcessId();
    HWND menu = nullptr;
    if (!WaitUntil([&] { return (menu = TopWindowOf(processId, kMenuClass)) != nullptr; }, 30000)) return times;
    for (int i = 0; i < runs; ++i) times.push_back(OpenMs(processId, menu, rows));
    PostCommand(menu, kQuit);
    run.Finish(30000);
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    FixtureInstallation fixture;
    fixture.InstallGood();
    fixture.AddReplay(L"first.EFReplay", 1, 0);
    const std::vector<double> one = Measure(fixture, 1, runs);
    for (int i = 1; i < files; ++i) fixture.AddReplay(L"replay" + std::to_wstring(i) + L".EFReplay", 1, 0);
    const std::vector<double> many = Measure(fixture, files, runs);
    if (one.empty() || many.empty() || std::count(one.begin(), one.end(), -1) ||
        std::count(many.begin(), many.end(), -1)) {
        std::printf("the replay browser did not open with all its rows\n");
        return 1;
    }
    std::printf("replay browser open, %d runs each\n", runs);
    std::printf("  1 replay:        median %9.1f ms\n", Median(one));
    std::printf("  %d replays:  median %9.1f ms\n", files, Median(many));
    std::printf("  per replay:             %9.3f ms\n", (Median(many) - Median(one)) / (files - 1));
    return 0;
}
