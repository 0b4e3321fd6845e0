// The replay browser and the trailers dialog of the real launcher's menu, driven from outside.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/GameLog.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/MenuShellHandlers.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/support/FileTree.h"

namespace {

// A window waited for shows in about a second; a machine busy with builds has taken more than 15 s.
constexpr DWORD kWindowLimitMs = 30000;
// The launcher follows a game for at least 20 s from its start, so the menu comes back only then.
constexpr DWORD kReturnLimitMs = 40000;
constexpr int kQuit = 2104;
constexpr int kReplays = 2109;
constexpr int kTrailers = 2108;
constexpr int kReplayList = 1044;
constexpr int kWatch = 1036;
constexpr int kFirstTrailer = 1034;
constexpr wchar_t kDiscLabel[] = L"IVL3EP1";

// Dates the file to the first of January of the year, noon UTC. The write time is set with the creation
// time: where the file system keeps no creation time, Wine reports the write time in its place.
void SetCreationYear(const std::wstring& path, WORD year) {
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = 1;
    time.wDay = 1;
    time.wHour = 12;
    FILETIME created = {};
    SystemTimeToFileTime(&time, &created);
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, &created, nullptr, &created));
    CloseHandle(file);
}

std::vector<std::wstring> NameColumn(HWND list) {
    std::vector<std::wstring> names;
    for (int row = 0; row < ListRowCount(list); ++row) names.push_back(ListCellText(list, row, 0));
    return names;
}

// The drive letter of a mounted volume labelled like the game disc; 0 when there is none. Z, Wine's view
// of the whole Unix file system, is no disc.
wchar_t DiscDrive() {
    for (wchar_t letter = L'C'; letter < L'Z'; ++letter) {
        const wchar_t root[] = {letter, L':', L'\\', L'\0'};
        wchar_t label[MAX_PATH] = {};
        if (GetVolumeInformationW(root, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0) &&
            CompareStringOrdinal(label, -1, kDiscLabel, -1, TRUE) == CSTR_EQUAL)
            return letter;
    }
    return 0;
}

}  // namespace

// a.EFReplay, b.efreplay and cEFReplay are replays; d.txt and a wrong magic are not. Sorted by date, the
// second row is a, whose version 1.1 differs from b's, so the game started tells which row was watched.
TEST(MenuReplays, ListsReplaysAndWatchesTheSecondRowByDate) {
    FixtureInstallation fixture;
    fixture.InstallGood();
    fixture.AddGameVersion(L"1.1");
    const std::wstring a = fixture.AddReplay(L"a.EFReplay", 1, 1);
    const std::wstring b = fixture.AddReplay(L"b.efreplay", 1, 0);
    const std::wstring c = fixture.AddReplay(L"cEFReplay", 1, 0);
    fixture.AddReplay(L"d.txt", 1, 0);
    fixture.AddReplay(L"wrongmagic.EFReplay", 1, 0, false);
    SetCreationYear(b, 2021);
    SetCreationYear(a, 2022);
    SetCreationYear(c, 2023);

    ProgramStart start = fixture.LauncherStart(L"-ui");
    start.environment.push_back({L"IVL3_GAME0_SIGNAL_MS", L"100"});
    BackgroundRun run(start);
    const DWORD processId = run.ProcessId();
    HWND menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (menu = TopWindowOf(processId, kMenuClass)) != nullptr; }, kWindowLimitMs));
    PostCommand(menu, kReplays);
    HWND browser = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (browser = DialogOf(processId, TableText(L"english", "REPLAYBROWSER:TITLEBAR"))) != nullptr; },
        kWindowLimitMs))
        << "no replay browser";
    HWND list = ControlOf(browser, kReplayList);
    std::vector<std::wstring> names = NameColumn(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.EFReplay", L"b.efreplay", L"cEFReplay"}));

    // Real clicks of the pointer: on the date column's header, then on the second row, which the watch
    // button then starts. A click that came before the window took input is repeated; either order of
    // the dates puts a in the middle, so a repeated header click cannot change which row is second.
    SetForegroundWindow(browser);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT headerRect = {};
    GetClientRect(header, &headerRect);
    const POINT dateHeader{420 + 80 + 40, (headerRect.bottom - headerRect.top) / 2};
    bool sorted = false;
    for (int attempt = 0; attempt < 3 && !sorted; ++attempt) {
        ClickAt(header, dateHeader);
        sorted = WaitUntil([&] { return ListCellText(list, 1, 0) == L"a.EFReplay"; }, 2000);
    }
    EXPECT_TRUE(sorted) << "sorted by date, the second row is " << ListCellText(list, 1, 0);
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
        const RECT row = ListRowRect(list, 1);
        ClickAt(list, POINT{row.left + 30, (row.top + row.bottom) / 2});
        selected = WaitUntil([&] { return SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == 1; }, 2000);
    }
    ASSERT_TRUE(selected) << "the second row was not selected";
    PostClick(ControlOf(browser, kWatch));

    ASSERT_TRUE(WaitUntil([&] { return !fixture.Game().Starts().empty(); }, kWindowLimitMs)) << "no game started";
    const GameRecord game = fixture.Game().Starts()[0];
    std::wstring arguments;
    EXPECT_TRUE(ArgumentsAfterProgram(game.commandLine, fixture.GameProgram(L"1.1"), arguments)) << game.commandLine;
    EXPECT_NE(arguments.find(L"-replayGame \"" + a + L"\""), std::wstring::npos) << arguments;
    ASSERT_TRUE(fixture.Game().WaitForEnds(1, kWindowLimitMs));
    ASSERT_TRUE(WaitUntil([&] { return (menu = TopWindowOf(processId, kMenuClass)) != nullptr; }, kReturnLimitMs))
        << "the menu did not come back after the replay";
    PostCommand(menu, kQuit);
    ExpectQuietEnd(run.Finish(kWindowLimitMs), 0);
}

// The trailer is opened from the drive labelled like the game disc; without one nothing is opened. Which
// case runs depends on the prefix's drives (a label is read when the wineserver starts): the test run
// without the disc checks the one, a run with the disc mounted as E checks the other.
TEST(MenuTrailers, OpensTheTrailerFromTheDiscOrNothing) {
    const wchar_t disc = DiscDrive();
    if (disc != 0 && disc != L'E') GTEST_SKIP() << "a volume labelled IVL3EP1 is mounted elsewhere than E";
    std::printf("[   info   ] %s\n", disc == L'E' ? "the disc is in drive E" : "no disc");
    FixtureInstallation fixture;
    fixture.InstallGood();
    ShellHandlerRecorder player(JoinPath(fixture.Root(), L"handlers\\videoplayer.exe"), {L".wmv"});
    ASSERT_TRUE(player.placed());
    const std::wstring trailer = L"E:\\Trailers\\thornkeep.wmv";
    if (disc == L'E') {
        ASSERT_TRUE(WriteBytes(trailer, std::string("video")));
    }

    BackgroundRun run(fixture.LauncherStart(L"-ui"));
    const DWORD processId = run.ProcessId();
    HWND menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (menu = TopWindowOf(processId, kMenuClass)) != nullptr; }, kWindowLimitMs));
    PostCommand(menu, kTrailers);
    HWND trailers = nullptr;
    ASSERT_TRUE(
        WaitUntil([&] { return (trailers = DialogOf(processId, L"Game Trailers")) != nullptr; }, kWindowLimitMs));
    PostClick(ControlOf(trailers, kFirstTrailer));
    if (disc == L'E') {
        ASSERT_TRUE(WaitForRecordedStarts(player.Program(), 1)) << "the trailer was not opened";
        EXPECT_NE(player.CommandLines()[0].find(trailer), std::wstring::npos) << player.CommandLines()[0];
        DeleteTree(L"E:\\Trailers");
    } else {
        // Nothing to wait for: give a wrong start the time a right one takes, then look.
        Sleep(2000);
        EXPECT_TRUE(player.CommandLines().empty());
    }
    EXPECT_TRUE(IsWindow(trailers)) << "the trailers dialog closed";
    PostCommand(trailers, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(trailers); }, kWindowLimitMs));
    PostCommand(menu, kQuit);
    ExpectQuietEnd(run.Finish(kWindowLimitMs), 0);
}
