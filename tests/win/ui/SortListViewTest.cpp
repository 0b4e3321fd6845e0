// The sortable list over a real owner-data list view control: each kind of column orders its rows, a second
// sort of the same column reverses them, every row keeps its item data, and the selection stays on its row.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/ui/window/SortListView.h"

namespace {

std::wstring DateText(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    const SYSTEMTIME time = {year, month, 0, day, hour, minute, 0, 0};
    wchar_t date[100] = {};
    wchar_t clock[100] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 100);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, 100);
    return std::wstring(date) + L" " + clock;
}

class SortListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
        HWND control = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_OWNERDATA, 0, 0, 600, 300,
                                       parent_, nullptr, nullptr, nullptr);
        ASSERT_TRUE(list.Attach(control));
        ASSERT_EQ(list.AddColumn(L"Name", 100, SortKind::Text), 0);
        ASSERT_EQ(list.AddColumn(L"Count", 60, SortKind::Number), 1);
        ASSERT_EQ(list.AddColumn(L"When", 160, SortKind::Date), 2);
        // Payloads 100.. in the order added; every column orders the rows differently.
        ASSERT_EQ(list.AddRow({L"beta", L"10", DateText(2021, 1, 15, 9, 0)}, 100), 0);
        ASSERT_EQ(list.AddRow({L"alpha", L"9", DateText(2020, 12, 3, 21, 30)}, 101), 1);
        ASSERT_EQ(list.AddRow({L"Gamma", L"-4", DateText(2021, 1, 15, 13, 5)}, 102), 2);
        ASSERT_EQ(list.AddRow({L"delta", L"100", DateText(2019, 2, 28, 0, 10)}, 103), 3);
    }
    void TearDown() override { DestroyWindow(parent_); }

    std::vector<LPARAM> DataOrder() const {
        std::vector<LPARAM> order;
        for (int row = 0; row < list.RowCount(); ++row) {
            LPARAM data = 0;
            EXPECT_TRUE(list.RowData(row, data));
            order.push_back(data);
        }
        return order;
    }

    HWND parent_ = nullptr;
    SortListView list;
};

struct KindCase {
    const char* name;
    int column;
    std::vector<LPARAM> ascending;
};

class SortListViewKinds : public SortListViewTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SortListViewKinds, SortsBothWaysAndRowsKeepTheirData) {
    const KindCase& c = GetParam();
    const std::wstring nameOf[] = {L"beta", L"alpha", L"Gamma", L"delta"};
    list.SortBy(c.column);
    EXPECT_EQ(DataOrder(), c.ascending);
    EXPECT_TRUE(list.SortAscending());
    for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(list.CellText(row, 0), nameOf[DataOrder()[row] - 100]);
    list.SortBy(c.column);
    EXPECT_EQ(DataOrder(), std::vector<LPARAM>(c.ascending.rbegin(), c.ascending.rend()));
    EXPECT_FALSE(list.SortAscending());
    for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(list.CellText(row, 0), nameOf[DataOrder()[row] - 100]);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SortListViewKinds,
    ::testing::Values(KindCase{"Text", 0, {101, 100, 103, 102}},    // alpha beta delta Gamma
                      KindCase{"Number", 1, {102, 101, 100, 103}},  // -4 9 10 100, not "10" < "100" < "9"
                      KindCase{"Date", 2, {103, 101, 100, 102}}),   // 2019, 2020, 2021 morning, afternoon
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SortListViewTest, AnotherColumnStartsAscendingAgain) {
    list.SortBy(1);
    list.SortBy(1);
    ASSERT_FALSE(list.SortAscending());
    list.SortBy(0);
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_TRUE(list.SortAscending());
    list.SortBy(7);  // no such column: nothing changes
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_EQ(DataOrder(), (std::vector<LPARAM>{101, 100, 103, 102}));
}

// The control keeps the selection by position, so the list moves it with the row a sort moves.
TEST_F(SortListViewTest, TheSelectedAndFocusedRowStayMarkedAcrossSorts) {
    LVITEMW mark = {};
    mark.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    mark.state = LVIS_SELECTED | LVIS_FOCUSED;
    ASSERT_TRUE(SendMessageW(list.Handle(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&mark)));  // Gamma
    const struct {
        int column;
        int row;  // where Gamma goes
    } steps[] = {{0, 3}, {0, 0}, {1, 0}, {2, 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "column " << step.column << ", row " << step.row);
        list.SortBy(step.column);
        EXPECT_EQ(list.SelectedRow(), step.row);
        EXPECT_EQ(SendMessageW(list.Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), step.row);
        EXPECT_EQ(SendMessageW(list.Handle(), LVM_GETSELECTEDCOUNT, 0, 0), 1);
        EXPECT_EQ(DataOrder()[step.row], 102);
        EXPECT_EQ(list.CellText(step.row, 0), L"Gamma");
    }
}

// Only an owner-data control can be taken over: any other would never ask for the rows it is to show.
TEST(SortListViewAttach, RefusesAListThatStoresItsOwnRows) {
    HWND plain = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(plain, nullptr);
    SortListView list;
    EXPECT_FALSE(list.Attach(plain));
    DestroyWindow(plain);
}

}  // namespace
