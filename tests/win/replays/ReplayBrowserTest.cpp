// The replay browser created in-process from the program's dialog 118, over real replay files in the
// replay folder of the test prefix, with real mouse messages to its list and header.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/install/Paths.h"
#include "launcher/replays/ReplayHeader.h"
#include "launcher/replays/ReplayHeaderWin.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/ReplayBrowser.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "tests/win/ui/ModalDialogScript.h"

namespace {

// The browser's map and player labels are kept as constants because the tests expect each label on
// its own when no replay is chosen, and followed by a space and the value when one is, as in
// "Karte: Delta".
constexpr wchar_t kMapLabel[] = L"Karte:";
constexpr wchar_t kPlayersLabel[] = L"Spieler:";

// One replay to write: its file name, the two version numbers, the header texts and the player
// count, which the tests later compare with what the browser lists.
struct ReplaySpec {
    const wchar_t* name;
    int major;
    int minor;
    const wchar_t* title;
    const wchar_t* description;
    const wchar_t* mapName;
    int8_t players;
};

// Name, version and date orders all differ: names a, b, c; versions (as text) b, c, a; dates c, a, b (the
// order in which the files are written, since Wine keeps no creation time of its own).
const ReplaySpec kReplays[] = {
    {L"cEFReplay", 1, 2, L"Charlie match", L"Third description", L"Fjord", 6},
    {L"a.EFReplay", 1, 9, L"Alpha match", L"First description", L"Ridge", 4},
    {L"b.efreplay", 1, 10, L"Bravo match", L"Second description", L"Delta", 2},
};

// The spec's values go into ReplayHeaderFields and WriteReplayHeader turns them into file bytes,
// so the browser reads back exactly the values the tests compare against.
std::vector<uint8_t> ReplayBytes(const ReplaySpec& sample) {
    ReplayHeaderFields fields;
    fields.major = sample.major;
    fields.minor = sample.minor;
    fields.title = sample.title;
    fields.description = sample.description;
    fields.mapName = sample.mapName;
    fields.playerCount = sample.players;
    return WriteReplayHeader(fields);
}

// The browser's labels in texts of our own, loaded once for the program.
void LoadLabels() {
    // Both statics live for the whole program, so the label file stays on disk and is written and
    // loaded only on the first call; later fixtures only check the stored result. If the write
    // fails, the && skips Load and loaded stays false.
    static TempFolder folder;
    static const bool loaded = folder.WriteFile(L"labels.csf", MakeCsf({{"REPLAYBROWSER:TITLEBAR", L"Wiederholungen"},
                                                                        {"REPLAYBROWSER:NAMECOLUMN", L"Datei"},
                                                                        {"REPLAYBROWSER:VERSIONCOLUMN", L"Fassung"},
                                                                        {"REPLAYBROWSER:DATECOLUMN", L"Datum"},
                                                                        {"REPLAYBROWSER:MATCHINFO", L"Spiel"},
                                                                        {"REPLAYBROWSER:MAP", kMapLabel},
                                                                        {"REPLAYBROWSER:NUMPLAYERS", kPlayersLabel},
                                                                        {"REPLAYBROWSER:DESCRIPTION", L"Beschreibung:"},
                                                                        {"REPLAYBROWSER:WATCHREPLAY", L"Ansehen"},
                                                                        {"Dialog:Cancel", L"Abbrechen"}})) &&
                               TheStringManager().Load(folder.PathOf(L"labels.csf"));
    // A failed ASSERT here leaves only this helper, but gtest still records the failure against
    // the running test.
    ASSERT_TRUE(loaded);
}

// The text of the dialog's control with the given id.
std::wstring Text(HWND dialog, int id) {
    return WindowText(GetDlgItem(dialog, id));
}

// The replay folder of the prefix for one test: an earlier one is set aside and comes back afterwards.
class ReplayBrowserTest : public CleanRegistryTest {
protected:
    // The registry is cleaned before anything else. An existing replay folder is renamed aside,
    // and movedAway_ records whether that happened, since MoveFileW fails when nothing stands at
    // folder_. SHCreateDirectoryExW then creates the folder and any missing parents; it only
    // reports ERROR_SUCCESS when it made the folder, so the assertion also shows the test starts
    // from an empty folder. The app state is kept so TearDown can undo what watching changes.
    void SetUp() override {
        CleanRegistryTest::SetUp();
        LoadLabels();
        folder_ = GetReplayFolder();
        ASSERT_FALSE(folder_.empty());
        // The name an earlier replay folder is parked under while the test runs.
        saved_ = folder_ + L".saved-by-test";
        movedAway_ = MoveFileW(folder_.c_str(), saved_.c_str()) != FALSE;
        ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr), ERROR_SUCCESS);
        savedApp_ = TheApp();
    }
    // The test's folder has to be deleted before the saved one is renamed back, because MoveFileW
    // fails when the new name already exists.
    void TearDown() override {
        DeleteTree(folder_);
        if (movedAway_) MoveFileW(saved_.c_str(), folder_.c_str());
        TheApp() = savedApp_;
        CleanRegistryTest::TearDown();
    }

    // Full path of a name inside the replay folder.
    std::wstring PathOf(const std::wstring& name) const { return folder_ + L"\\" + name; }

    // The three replays, a replay without the ending, one with the ending but a wrong magic, and a folder
    // with the ending.
    // Apart, the replays are written more than a second after each other, so that their creation texts,
    // which count seconds, differ.
    void WriteFolder(bool apart = false) {
        // The replays are written in table order, c, a and then b, which is what gives them their
        // date order.
        for (const ReplaySpec& sample : kReplays) {
            // The address check skips the first spec, so only two pauses are made. Each is 1100
            // ms, a little over a second, so that each creation text lands in a later second.
            if (apart && &sample != kReplays) Sleep(1100);
            ASSERT_TRUE(WriteBytes(PathOf(sample.name), ReplayBytes(sample)));
        }
        // Valid replay bytes under a name without the ending; only the suffix check can keep this
        // file out of the list.
        ASSERT_TRUE(WriteBytes(PathOf(L"d.txt"), ReplayBytes(kReplays[0])));
        // Here only the leading 18 bytes are overwritten. The literal's closing null is not
        // copied, so the rest of the header stays valid and the file can only be refused by its
        // magic.
        std::vector<uint8_t> wrongMagic = ReplayBytes(kReplays[1]);
        std::copy_n("i&v3 replay header", 18, wrongMagic.begin());
        ASSERT_TRUE(WriteBytes(PathOf(L"wrongmagic.EFReplay"), wrongMagic));
        // A directory carries the ending but is not a file, so the browser has to pass it over.
        ASSERT_TRUE(CreateDirectoryW(PathOf(L"folder.EFReplay").c_str(), nullptr));
    }

    // The dialog is created with no parent. The list handle is cached for the helpers below, so
    // Open has to run before any of them.
    HWND Open() {
        HWND dialog = browser.CreateModeless(GetModuleHandleW(nullptr), kReplayBrowserDialogId, nullptr);
        list = GetDlgItem(dialog, kReplayListId);
        return dialog;
    }

    // Count of rows now in the list view.
    int Rows() const { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

    // The row goes in wParam and the column in iSubItem. The zeroed buffer makes the result an
    // empty string if the call fills nothing.
    std::wstring Cell(int row, int column) const {
        wchar_t text[300] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }

    // The value stored with the row, which ExpectRowsKeepTheirItems treats as an index into
    // browser.Items().
    LPARAM RowData(int row) const {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.lParam;
    }

    // Names in the order the rows are displayed, so the sort tests can compare them directly with
    // an expected order.
    std::vector<std::wstring> NameColumn() const {
        std::vector<std::wstring> names;
        for (int row = 0; row < Rows(); ++row) names.push_back(Cell(row, 0));
        return names;
    }

    // A press and release of the left button at a point of the window, as the pointer makes them.
    static void Click(HWND window, POINT at, bool twice = false) {
        // Client coordinates packed x low, y high.
        const LPARAM where = MAKELPARAM(at.x, at.y);
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
        SendMessageW(window, WM_LBUTTONUP, 0, where);
        if (twice) {
            SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
            SendMessageW(window, WM_LBUTTONUP, 0, where);
        }
    }

    // On input, LVM_GETITEMRECT reads from bounds.left which part of the item to measure. The
    // click lands 5 pixels into the label at mid-height, so it falls inside the row.
    void ClickRow(int row, bool twice = false) const {
        RECT bounds = {};
        bounds.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds)));
        Click(list, {bounds.left + 5, (bounds.top + bounds.bottom) / 2}, twice);
    }

    // The point is 4 pixels above the bottom of the client area and a third of the way across. It
    // only misses every item while the three rows do not fill the list.
    void ClickEmptySpace() const {
        RECT client = {};
        GetClientRect(list, &client);
        Click(list, {client.right / 3, client.bottom - 4});  // below the last of three rows
    }

    // The click goes to the header control at the middle of the column's rectangle, so the header
    // turns it into a column click itself, the same way a real click reaches the browser.
    void ClickHeader(int column) const {
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        RECT bounds = {};
        ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&bounds)));
        Click(header, {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
    }

    // The column's header format flags, where the sort tests look for the HDF_SORTUP and
    // HDF_SORTDOWN arrows.
    int HeaderFormat(int column) const {
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        return item.fmt;
    }

    // Every row shows its own item: the row's data names the item whose texts are in its cells.
    void ExpectRowsKeepTheirItems() const {
        // The ASSERTs stop the check before any index outside Items() is used. A sort that moved
        // the cell texts without the row data, or the other way round, fails one of the equality
        // checks.
        for (int row = 0; row < Rows(); ++row) {
            const LPARAM id = RowData(row);
            ASSERT_GE(id, 0);
            ASSERT_LT(id, static_cast<LPARAM>(browser.Items().size()));
            const ReplayListItem& item = *browser.Items()[id];
            EXPECT_EQ(item.id, id);
            EXPECT_EQ(Cell(row, 0), item.fileName);
            EXPECT_EQ(Cell(row, 1), item.version);
            EXPECT_EQ(Cell(row, 2), item.fileDate);
        }
    }

    // The prefix's replay folder for this test.
    std::wstring folder_;
    // Where an earlier replay folder waits until TearDown.
    std::wstring saved_;
    // True only if SetUp renamed an existing folder, so TearDown moves back nothing it did not
    // move.
    bool movedAway_ = false;
    // The launcher state from before the test, put back in TearDown.
    LauncherApp savedApp_;
    // gtest builds a new fixture for every test, so each test starts with its own browser.
    CReplayBrowser browser;
    // Set by Open, null until then.
    HWND list = nullptr;
};

// Six entries are written but only three are valid replays. The names are sorted before comparing,
// because this test does not check the order the list opens in.
TEST_F(ReplayBrowserTest, ListsOnlyReadableReplaysEndingInEFReplay) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::wstring> names = NameColumn();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.EFReplay", L"b.efreplay", L"cEFReplay"}));
    // The count of 3 shows the refused entries are missing from Items() too, not just from the
    // rows.
    ASSERT_EQ(browser.Items().size(), 3u);
    for (const auto& item : browser.Items()) {
        const auto sample = std::find_if(std::begin(kReplays), std::end(kReplays),
                                         [&](const ReplaySpec& s) { return item->fileName == s.name; });
        ASSERT_NE(sample, std::end(kReplays));
        EXPECT_EQ(item->path, PathOf(sample->name));
        EXPECT_EQ(item->title, sample->title);
        EXPECT_EQ(item->description, sample->description);
        EXPECT_EQ(item->mapName, sample->mapName);
        EXPECT_EQ(item->playerCount, std::to_wstring(sample->players));
        // The version is major and minor joined by a dot, so spec 1, 10 gives "1.10".
        EXPECT_EQ(item->version, std::to_wstring(sample->major) + L"." + std::to_wstring(sample->minor));
        EXPECT_EQ(item->fileDate, FileCreationText(item->path));
    }
    ExpectRowsKeepTheirItems();
}

// No files are written here, so the folder SetUp created stays empty.
TEST_F(ReplayBrowserTest, OpensWithLabelsAndNoDetails) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Rows(), 0) << "an empty folder gives an empty list";
    EXPECT_EQ(WindowText(dialog), L"Wiederholungen");
    EXPECT_EQ(Text(dialog, kReplayWatchId), L"Ansehen");
    EXPECT_EQ(Text(dialog, kReplayCancelId), L"Abbrechen");
    EXPECT_EQ(Text(dialog, kReplayMatchInfoId), L"Spiel");
    EXPECT_EQ(Text(dialog, kReplayDescriptionCaptionId), L"Beschreibung:");
    EXPECT_EQ(Text(dialog, kReplayTitleId), L"");
    EXPECT_EQ(Text(dialog, kReplayMapId), kMapLabel);
    EXPECT_EQ(Text(dialog, kReplayPlayersId), kPlayersLabel);
    EXPECT_EQ(Text(dialog, kReplayDescriptionId), L"");
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const wchar_t* headers[] = {L"Datei", L"Fassung", L"Datum"};
    // Expected column widths, checked against each column's cx.
    const int widths[] = {420, 80, 120};
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    for (int column = 0; column < 3; ++column) {
        wchar_t text[50] = {};
        LVCOLUMNW info = {};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.pszText = text;
        info.cchTextMax = 50;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info)));
        EXPECT_STREQ(text, headers[column]);
        EXPECT_EQ(info.cx, widths[column]);
    }
    const LRESULT extended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    // Full-row select has to be set among the list's extended styles.
    EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
}

// The folder SetUp created is removed, yet the dialog still has to open, with no rows and no
// items.
TEST_F(ReplayBrowserTest, MissingReplayFolderGivesAnEmptyList) {
    DeleteTree(folder_);
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(browser.Items().empty());
}

// The name field only makes up the instance's test name in the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct SortCase {
    const char* name;
    int column;
    std::vector<std::wstring> ascending;  // file names in the order of that column
};

class ReplayBrowserSort : public ReplayBrowserTest, public ::testing::WithParamInterface<SortCase> {};

// Only the date column needs the files written apart, because equal seconds would give equal
// dates. The first click sorts ascending with the up arrow, and the second reverses the order and
// switches to the down arrow.
TEST_P(ReplayBrowserSort, HeaderClicksSortBothWaysAndRowsKeepTheirItems) {
    const SortCase& c = GetParam();
    WriteFolder(c.column == 2);
    ASSERT_NE(Open(), nullptr);
    ClickHeader(c.column);
    EXPECT_EQ(NameColumn(), c.ascending);
    EXPECT_TRUE(HeaderFormat(c.column) & HDF_SORTUP);
    ExpectRowsKeepTheirItems();

    ClickHeader(c.column);
    // The ascending order reversed.
    std::vector<std::wstring> descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(NameColumn(), descending);
    EXPECT_TRUE(HeaderFormat(c.column) & HDF_SORTDOWN);
    EXPECT_FALSE(HeaderFormat(c.column) & HDF_SORTUP);
    ExpectRowsKeepTheirItems();
}

// Date order is c, a, b because that is the order WriteFolder writes them in.
INSTANTIATE_TEST_SUITE_P(Columns, ReplayBrowserSort,
                         ::testing::Values(SortCase{"Name", 0, {L"a.EFReplay", L"b.efreplay", L"cEFReplay"}},
                                           // "1.10" < "1.2" < "1.9" as text
                                           SortCase{"Version", 1, {L"b.efreplay", L"cEFReplay", L"a.EFReplay"}},
                                           // by time, not by the text of the date
                                           SortCase{"Date", 2, {L"cEFReplay", L"a.EFReplay", L"b.efreplay"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// After the name sort, row 1 is b.efreplay, whose spec gives Bravo match, Delta and 2 players.
TEST_F(ReplayBrowserTest, AClickShowsDetailsAndAClickInEmptySpaceResetsThem) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ClickHeader(0);  // rows a, b, c
    ClickRow(1);
    EXPECT_EQ(Text(dialog, kReplayTitleId), L"Bravo match");
    EXPECT_EQ(Text(dialog, kReplayDescriptionId), L"Second description");
    EXPECT_EQ(Text(dialog, kReplayMapId), std::wstring(kMapLabel) + L" Delta");
    EXPECT_EQ(Text(dialog, kReplayPlayersId), std::wstring(kPlayersLabel) + L" 2");

    ClickEmptySpace();
    // Searching from -1 for a selected item returns -1 when no row is selected.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    EXPECT_EQ(Text(dialog, kReplayTitleId), L"");
    EXPECT_EQ(Text(dialog, kReplayDescriptionId), L"");
    EXPECT_EQ(Text(dialog, kReplayMapId), kMapLabel);
    EXPECT_EQ(Text(dialog, kReplayPlayersId), kPlayersLabel);
}

// The selection stays on the replay it was on while the header clicks reorder the rows, and watching then
// watches that replay.
TEST_F(ReplayBrowserTest, SortingKeepsTheSelectedReplaySelected) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ClickHeader(0);  // a, b, c
    ClickRow(1);
    ASSERT_EQ(Text(dialog, kReplayTitleId), L"Bravo match");
    const struct {
        int column;
        int row;  // where b.efreplay goes
    } clicks[] = {{1, 0}, {1, 2}, {0, 1}, {0, 1}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(testing::Message() << "column " << click.column << ", row " << click.row);
        ClickHeader(click.column);
        const int selected =
            static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        EXPECT_EQ(selected, click.row);
        EXPECT_EQ(Cell(selected, 0), L"b.efreplay");
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
        EXPECT_EQ(Text(dialog, kReplayTitleId), L"Bravo match");
    }
    // The command arrives as the button's own click notification would, and has to take the replay
    // that stayed selected.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kReplayWatchId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kReplayWatchId)));
    EXPECT_EQ(TheApp().replayFile, PathOf(L"b.efreplay"));
}

// Typing a name's first letter selects the row whose name starts with it, in either case.
TEST_F(ReplayBrowserTest, TypingALetterSelectsTheRowWhoseNameStartsWithIt) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ClickHeader(0);                        // a, b, c
    // The names start with a lowercase b, so an upper-case B can only match if case is ignored.
    // The lParam gives a repeat count of one.
    SendMessageW(list, WM_CHAR, L'B', 1);  // a repeat count of one
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
}

// Row 0 after the name sort is a.EFReplay with 4 players. The arrow key moves the selection to b,
// but the details still show a's title and player count.
TEST_F(ReplayBrowserTest, TheKeyboardMovesTheSelectionButNotTheDetails) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ClickHeader(0);
    ClickRow(0);
    ASSERT_EQ(Text(dialog, kReplayPlayersId), std::wstring(kPlayersLabel) + L" 4");
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list, WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(Text(dialog, kReplayTitleId), L"Alpha match");
    EXPECT_EQ(Text(dialog, kReplayPlayersId), std::wstring(kPlayersLabel) + L" 4");
}

// Watching adds -replayGame and the quoted path after the arguments already set, hides the dialog
// and gives result 0. After the date sort, row 1 is a.EFReplay.
TEST_F(ReplayBrowserTest, WatchingTheSecondRowAfterSortingByDateRecordsThatReplay) {
    WriteFolder(true);
    TheApp().gameArgs = {L"-quickstart"};
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ClickHeader(2);  // c, a, b
    ClickRow(1);
    ASSERT_EQ(Cell(1, 0), L"a.EFReplay");
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kReplayWatchId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kReplayWatchId)));
    EXPECT_EQ(browser.BrowserResult(), 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    const LauncherApp& app = TheApp();
    EXPECT_TRUE(app.replayGame);
    EXPECT_EQ(app.replayFile, PathOf(L"a.EFReplay"));
    EXPECT_EQ(app.gameArgs,
              (std::vector<std::wstring>{L"-quickstart", L"-replayGame", L"\"" + PathOf(L"a.EFReplay") + L"\""}));
}

// Sorting by version gives b, c, a, so the double click on row 2 watches a.EFReplay.
TEST_F(ReplayBrowserTest, ADoubleClickWatchesThatRow) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ClickHeader(1);  // b, c, a
    ClickRow(2, true);
    EXPECT_EQ(browser.BrowserResult(), 0);
    EXPECT_EQ(TheApp().replayFile, PathOf(L"a.EFReplay"));
}

// SW_SHOWNA shows the modeless dialog without activating it, so the visibility check afterwards
// shows Watch left it open. The result is the same 3 that the cancel cases expect.
TEST_F(ReplayBrowserTest, WatchWithoutASelectionKeepsTheDialogOpen) {
    WriteFolder();
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOWNA);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kReplayWatchId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kReplayWatchId)));
    EXPECT_EQ(browser.BrowserResult(), 3);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(TheApp().replayGame);
    EXPECT_TRUE(TheApp().replayFile.empty());
}

// The modal dialog as the main window runs it.
TEST_F(ReplayBrowserTest, RunReturnsTrueAfterWatching) {
    WriteFolder();
    ModalDialogScript script([](HWND dialog) {
        HWND rows = GetDlgItem(dialog, kReplayListId);
        LVITEMW select = {};
        select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        select.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(rows, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kReplayWatchId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kReplayWatchId)));
    });
    EXPECT_TRUE(browser.Run(nullptr));
    EXPECT_TRUE(script.ClosedByScript());
    EXPECT_EQ(browser.BrowserResult(), 0);
    EXPECT_TRUE(TheApp().replayGame);
    // This count of 2 matches the two arguments that watching appends in the date test above.
    EXPECT_EQ(TheApp().gameArgs.size(), 2u);
}

// Each case names one way of closing the dialog through the posted message it sends.
struct CancelCase {
    const char* name;
    void (*close)(HWND dialog);
};

class ReplayBrowserCancel : public ReplayBrowserTest, public ::testing::WithParamInterface<CancelCase> {};

// A row is selected before closing, so even with a selection the cancel must leave the replay
// flag, the file and the arguments as they were.
TEST_P(ReplayBrowserCancel, LeavesTheLauncherStateUnchanged) {
    WriteFolder();
    TheApp().gameArgs = {L"-quickstart"};
    const CancelCase& c = GetParam();
    ModalDialogScript script([&c](HWND dialog) {
        HWND rows = GetDlgItem(dialog, kReplayListId);
        LVITEMW select = {};
        select.stateMask = LVIS_SELECTED;
        select.state = LVIS_SELECTED;
        SendMessageW(rows, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
        c.close(dialog);
    });
    EXPECT_FALSE(browser.Run(nullptr));
    EXPECT_TRUE(script.ClosedByScript());
    EXPECT_EQ(browser.BrowserResult(), 3);
    EXPECT_FALSE(TheApp().replayGame);
    EXPECT_TRUE(TheApp().replayFile.empty());
    EXPECT_EQ(TheApp().gameArgs, std::vector<std::wstring>{L"-quickstart"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReplayBrowserCancel,
    ::testing::Values(
        CancelCase{"CancelButton",
                   [](HWND d) {
                       // Posted, not sent, so the modal loop handles the message after the script
                       // returns.
                       PostMessageW(d, WM_COMMAND, MAKEWPARAM(kReplayCancelId, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(GetDlgItem(d, kReplayCancelId)));
                   }},
        CancelCase{"EscapeKey", [](HWND d) { PostMessageW(GetDlgItem(d, kReplayCancelId), WM_KEYDOWN, VK_ESCAPE, 0); }},
        CancelCase{"CloseBox", [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The suffix is matched without regard to case and without a dot ("cEFReplay"). A name that is
// only part of the suffix, a longer extension or an empty path does not match.
TEST(ReplaySuffix, EndsInEFReplayIgnoringCase) {
    const struct {
        const wchar_t* path;
        bool expected;
    } cases[] = {
        {L"C:\\r\\a.EFReplay", true},
        {L"C:\\r\\b.efreplay", true},
        {L"C:\\r\\cEFReplay", true},
        {L"EFREPLAY", true},
        {L"FReplay", false},
        {L"C:\\r\\d.txt", false},
        {L"C:\\r\\a.EFReplay.bak", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasReplaySuffix(c.path), c.expected) << c.path;
}

// The date keys order the very texts the replay dates are made of, in the prefix's locale: across a
// morning and an afternoon, noon, midnight, days above twelve and a year change.
TEST(LocalDateKey, OrdersDatesWrittenInTheUsersFormats) {
    // The fields run year, month, day of week, day, hour, minute, second and milliseconds. The
    // times rise strictly, crossing noon, midnight and a change of year.
    const SYSTEMTIME times[] = {
        {2019, 12, 0, 31, 23, 59, 58, 0}, {2020, 1, 0, 1, 0, 0, 5, 0},     {2020, 1, 0, 1, 11, 59, 0, 0},
        {2020, 1, 0, 1, 12, 0, 0, 0},     {2020, 1, 0, 1, 13, 0, 0, 0},    {2020, 1, 0, 2, 9, 0, 0, 0},
        {2020, 2, 0, 1, 9, 0, 0, 0},      {2020, 11, 0, 20, 21, 45, 0, 0}, {2020, 12, 0, 13, 8, 0, 0, 0},
        {2021, 3, 0, 4, 9, 5, 0, 0},
    };
    // Starting at 0 means the first key must already be above 0, the value that empty and
    // unreadable texts give below.
    long long previous = 0;
    std::wstring previousText;
    for (const SYSTEMTIME& time : times) {
        wchar_t date[100] = {};
        wchar_t clock[100] = {};
        // Each text is built like a replay date, the user's short date, a space and then the time,
        // so it follows the locale's order and its AM/PM form if it has one.
        ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 100), 0);
        ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, 100), 0);
        const std::wstring text = std::wstring(date) + L" " + clock;
        const long long key = ParseLocalDateKey(text);
        // The comparison is strict, so 11:59, 12:00 and 13:00 on one day must each give a
        // different, rising key.
        EXPECT_GT(key, previous) << previousText << " should come before " << text;
        previous = key;
        previousText = text;
    }
    EXPECT_EQ(ParseLocalDateKey(L""), 0);
    EXPECT_EQ(ParseLocalDateKey(L"not a date"), 0);
}

}  // namespace
