#pragma once
// A report-view list control taken over from a dialog, with columns that sort on a header click: ascending
// first, reversed on the next click of the same header, the direction shown in the header. Sorting moves
// rows only; each row keeps its item data.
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

class SortListView : public Window {
public:
    // Takes over the list control; its dialog must reflect WM_NOTIFY (Dialog::ReflectNotification).
    bool Attach(HWND list);
    int AddColumn(const std::wstring& header, int width, SortKind kind, int format = LVCFMT_LEFT);
    // Appends a row; cells beyond the columns are ignored. Returns its index, or -1.
    int AddRow(const std::vector<std::wstring>& cells, LPARAM data);
    int RowCount() const;
    std::wstring CellText(int row, int column) const;
    bool RowData(int row, LPARAM& data) const;
    int SelectedRow() const;  // -1 when none
    void SortBy(int column);  // as a header click does
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

protected:
    std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Sort(int column, bool ascending);
    void ShowDirection();

    std::vector<SortKind> kinds_;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

// The sort key of a text written as the user's short date, a blank and the user's time (as replay dates
// are): larger is later. Texts that do not parse get 0 and sort first.
long long ParseLocalDateKey(const std::wstring& text);
