// Replay browser: the time from asking the menu for the browser to the browser showing all its rows, with
// 10 000 replay files in the replay folder, against the same with one replay. Prints both medians, the
// floor measured in the same run over the same folder (one scan and one open, read and close a file, nothing
// else), and where the time of a listing goes: the scan, the header reads, the date texts and the rows
// given to a list control.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "bench/Median.h"
#include "launcher/replays/ReplayHeader.h"
#include "launcher/replays/ReplayHeaderWin.h"
#include "tests/e2e/Clock.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"

namespace {

constexpr DWORD kLimitMs = 120000;
constexpr int kReplayList = 1044;
constexpr int kReplayBrowser = 2109;
constexpr int kQuit = 2104;

// The median of runs timings of one piece of work.
template <typename Work>
double MedianMs(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const long long start = CounterNow();
        work();
        times.push_back(MsBetween(start, CounterNow()));
    }
    return Median(times);
}

// Lists the folder's files, calling visit(entry) for each; basic asks for no short names and large batches.
template <typename Visit>
int Scan(const std::wstring& folder, bool basic, Visit visit) {
    WIN32_FIND_DATAW entry = {};
    const std::wstring pattern = folder + L"\\*";
    ScopedFind listing(basic ? FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                                nullptr, FIND_FIRST_EX_LARGE_FETCH)
                             : FindFirstFileW(pattern.c_str(), &entry));
    int files = 0;
    if (!listing) return files;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ++files;
        visit(entry);
    } while (FindNextFileW(listing.get(), &entry));
    return files;
}

// The floor: one scan, and per file one open, one read of the most a header takes and one close.
int FloorLoop(const std::wstring& folder) {
    std::vector<char> bytes(kReplayHeaderMaxBytes);
    int read = 0;
    Scan(folder, true, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder + L"\\" + entry.cFileName;
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        DWORD got = 0;
        if (file && ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got > 0)
            ++read;
    });
    return read;
}

// The floor without its reads: one open and one close a file.
void OpenCloseLoop(const std::wstring& folder) {
    Scan(folder, true, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder + L"\\" + entry.cFileName;
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    });
}

// Date texts of the files' creation times, as the launcher writes them: with the locale's pictures looked
// up again for every file, or once for the whole listing.
double DateTextsMs(const std::vector<FILETIME>& times, bool picturesOnce, int runs) {
    return MedianMs(runs, [&] {
        const FileTimeWriter dates;
        for (const FILETIME& created : times) picturesOnce ? dates.Text(created) : FileTimeText(created);
    });
}

// Rows given to a hidden report list of three columns: one insert and two cell texts a row into a list that
// stores them, or a single count into an owner-data list.
double ListRowsMs(int rows, bool ownerData, int runs) {
    return MedianMs(runs, [&] {
        HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | (ownerData ? LVS_OWNERDATA : 0), 0, 0,
                                    640, 480, parent, nullptr, nullptr, nullptr);
        for (int column = 0; column < 3; ++column) {
            LVCOLUMNW info = {};
            info.mask = LVCF_WIDTH;
            info.cx = 100;
            SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
        }
        if (ownerData) {
            SendMessageW(list, LVM_SETITEMCOUNT, rows, 0);
        } else {
            SendMessageW(list, WM_SETREDRAW, FALSE, 0);
            wchar_t text[] = L"replay1234.EFReplay";
            for (int row = 0; row < rows; ++row) {
                LVITEMW item = {};
                item.mask = LVIF_TEXT | LVIF_PARAM;
                item.iItem = row;
                item.pszText = text;
                item.lParam = row;
                SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                for (int column = 1; column < 3; ++column) {
                    LVITEMW cell = {};
                    cell.iSubItem = column;
                    cell.pszText = text;
                    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
                }
            }
        }
        DestroyWindow(parent);
    });
}

void PrintBreakdown(const std::wstring& folder, int files, int runs) {
    // Loading the common controls registers the list view's window class.
    const ScopedModule controls(LoadLibraryW(L"comctl32.dll"));
    std::vector<FILETIME> times;
    Scan(folder, true, [&](const WIN32_FIND_DATAW& entry) { times.push_back(entry.ftCreationTime); });
    const double scanPlain = MedianMs(runs, [&] { Scan(folder, false, [](const WIN32_FIND_DATAW&) {}); });
    const double scanBasic = MedianMs(runs, [&] { Scan(folder, true, [](const WIN32_FIND_DATAW&) {}); });
    const double floor = MedianMs(runs, [&] { FloorLoop(folder); });
    const double openClose = MedianMs(runs, [&] { OpenCloseLoop(folder); });
    std::printf("breakdown, %d replays, medians of %d runs in this process\n", files, runs);
    std::printf("  scan, FindFirstFileW:                       %9.1f ms\n", scanPlain);
    std::printf("  scan, FindFirstFileExW basic, large fetch:  %9.1f ms\n", scanBasic);
    std::printf("  opens and closes (open-close loop - scan):  %9.1f ms  %7.3f ms a file\n", openClose - scanBasic,
                (openClose - scanBasic) / files);
    std::printf("  open, read, close (floor loop - scan):      %9.1f ms  %7.3f ms a file\n", floor - scanBasic,
                (floor - scanBasic) / files);
    std::printf("  date texts, formats looked up per file:     %9.1f ms\n", DateTextsMs(times, false, runs));
    std::printf("  date texts, pictures looked up once:        %9.1f ms\n", DateTextsMs(times, true, runs));
    std::printf("  rows, one insert and two texts a row:       %9.1f ms\n", ListRowsMs(files, false, runs));
    std::printf("  rows, owner-data list, count set once:      %9.1f ms\n", ListRowsMs(files, true, runs));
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
    const std::wstring folder = fixture.ReplayDir();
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
    // The same folder, right after: its entries are as warm as the browser found them.
    const double floor = MedianMs(runs, [&] { FloorLoop(folder); });
    std::printf("  floor loop:      median %9.1f ms  (one scan, one open, read and close a file)\n", floor);
    std::printf("  browser / floor:         %9.2fx\n", Median(many) / floor);
    PrintBreakdown(folder, files, runs);
    return 0;
}
