#pragma once
// A report-view list control taken over from a dialog, with columns that sort on a header click: ascending
// first, reversed on the next click of the same header, the direction shown in the header. The control is
// an owner-data one (LVS_OWNERDATA): the rows live here, the control only learns their number and asks for
// the cells it draws. Sorting moves rows only; each row keeps its item data, and the selected row stays
// selected.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "launcher/ui/window/Window.h"

enum class SortKind {
    Text,    // case-sensitive comparison under the user's locale
    Number,  // the cell's leading decimal number, signed
    Date,    // date and time written in the user's short date and time formats
};

struct SortListRow {
    std::vector<std::wstring> cells;  // one per column; missing ones read as empty
    LPARAM data = 0;
};

class SortListView : public Window {
public:
    // Takes over an LVS_OWNERDATA list control; false for any other. Its dialog must reflect WM_NOTIFY
    // (Dialog::ReflectNotification) for the control to draw its cells.
    bool Attach(HWND list);
    int AddColumn(const std::wstring& header, int width, SortKind kind, int format = LVCFMT_LEFT);
    // Appends a row; cells beyond the columns are ignored. Returns its index, or -1.
    int AddRow(const std::vector<std::wstring>& cells, LPARAM data);
    // Replaces every row at once: the control learns the new number of rows a single time.
    void SetRows(std::vector<SortListRow> rows);
    int RowCount() const { return static_cast<int>(rows_.size()); }
    std::wstring CellText(int row, int column) const;
    bool RowData(int row, LPARAM& data) const;
    int SelectedRow() const;  // -1 when none
    void SortBy(int column);  // as a header click does
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

protected:
    std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const std::wstring& Cell(int row, int column) const;  // empty beyond the rows and cells
    void FillCell(LVITEMW& item) const;
    int FindRow(const NMLVFINDITEMW& find) const;
    void Sort(int column, bool ascending);
    void MarkRow(int row, UINT state);
    void ShowDirection();

    std::vector<SortKind> kinds_;
    std::vector<SortListRow> rows_;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

// Sort keys of texts written as the user's short date, a blank and the user's time (as replay dates are):
// larger is later. The locale's order of day, month and year and its day-half designators are looked up
// once, when the keys object is made. Texts that do not parse get 0 and sort first.
class LocalDateKeys {
public:
    LocalDateKeys();
    long long Key(const std::wstring& text) const;

private:
    wchar_t order_[3] = {L'M', L'd', L'y'};
    std::wstring am_;
    std::wstring pm_;
};

// LocalDateKeys().Key(text), for a single text.
long long ParseLocalDateKey(const std::wstring& text);
