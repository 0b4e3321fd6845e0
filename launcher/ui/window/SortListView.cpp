/*
 * Keeps the rows of an owner-data list in rows_ and tells the control only their number. The
 * control then asks for each cell through LVN_GETDISPINFOW (FillCell) and for type-ahead through
 * LVN_ODFINDITEMW (FindRow), both read through Cell. A header click goes to SortBy, which reorders
 * rows_, moves the selection and focus with their rows, and sets the header arrows. Columns must
 * be added before rows, since AddRow and SetRows cut each row to the current number of columns.
 */
#include "launcher/ui/window/SortListView.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <numeric>

#include "launcher/ui/window/Dialog.h"

namespace {

std::wstring LocaleText(LCTYPE type) {
    wchar_t text[80] = {};
    // On failure the zeroed buffer gives an empty text.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 80);
    return text;
}

// Which of day, month and year the short date picture names first, second and third ("M/d/yyyy").
void DateOrder(wchar_t order[3]) {
    const std::wstring picture = LocaleText(LOCALE_SSHORTDATE);
    int found = 0;
    bool quoted = false;
    for (wchar_t c : picture) {
        if (found == 3) break;
        // Letters inside quoted literal text are skipped; only the first appearance of each letter
        // counts, so "dd.MM.yyyy" gives d, M, y. Slots left unfound keep the caller's values.
        if (c == L'\'') quoted = !quoted;
        if (quoted || (c != L'd' && c != L'M' && c != L'y')) continue;
        if (std::find(order, order + found, c) == order + found) order[found++] = c;
    }
}

// The sort key of one row in a Number or Date column.
long long NumberKey(const std::wstring& text, SortKind kind, const LocalDateKeys& dates) {
    // wcstoll skips leading blanks, takes a sign and stops at the first non-digit: "42 MB" gives
    // 42, and a text with no number gives 0.
    return kind == SortKind::Date ? dates.Key(text) : std::wcstoll(text.c_str(), nullptr, 10);
}

// Flags 0: case-sensitive, in the user's collation.
int CompareText(const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1);
    // A failed comparison (0) counts as equal.
    return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
}

// What a list finds on its own: the text, or with LVFI_PARTIAL its start, ignoring case.
bool TextMatches(const std::wstring& cell, const wchar_t* wanted, bool partial) {
    const size_t length = std::wcslen(wanted);
    // An empty search text never matches; a whole-text search also needs equal lengths, while a
    // partial one compares only the first length characters of the cell.
    if (length == 0 || cell.size() < length || (!partial && cell.size() != length)) return false;
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.c_str(), static_cast<int>(length), wanted,
                          static_cast<int>(length)) == CSTR_EQUAL;
}

}  // namespace

// am_ and pm_ hold the locale's morning and afternoon designators.
LocalDateKeys::LocalDateKeys() : am_(LocaleText(LOCALE_S1159)), pm_(LocaleText(LOCALE_S2359)) {
    DateOrder(order_);
}

long long LocalDateKeys::Key(const std::wstring& text) const {
    long long numbers[6] = {};
    size_t count = 0;
    // Collects up to six runs of digits, whatever separates them: date parts in order_, then hour,
    // minute and second, which stay 0 when absent.
    for (size_t i = 0; i < text.size() && count < 6;) {
        if (!std::iswdigit(text[i])) {
            ++i;
            continue;
        }
        long long value = 0;
        // A number stops growing once it reaches 100000; any further digits start the next number.
        for (; i < text.size() && std::iswdigit(text[i]) && value < 100000; ++i) value = value * 10 + (text[i] - L'0');
        numbers[count++] = value;
    }
    // Fewer than three numbers is no date: the key is 0.
    if (count < 3) return 0;
    long long day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        if (order_[i] == L'd') day = numbers[i];
        if (order_[i] == L'M') month = numbers[i];
        if (order_[i] == L'y') year = numbers[i];
    }
    // Example: 24 becomes 2024 and 75 becomes 1975.
    if (year < 100) year += year < 50 ? 2000 : 1900;  // two-digit years of the short date
    long long hour = numbers[3];
    const long long minute = numbers[4];
    const long long second = numbers[5];
    // A twelve-hour clock writes its morning or afternoon designator beside the time.
    const bool isPm = !pm_.empty() && pm_ != am_ && text.find(pm_) != std::wstring::npos;
    const bool isAm = !am_.empty() && pm_ != am_ && text.find(am_) != std::wstring::npos;
    if (isPm && hour < 12) hour += 12;
    if (isAm && hour == 12) hour = 0;
    // Each factor exceeds the largest value of the field below it (13 months, 32 days, 24 hours),
    // so a later date always gets a larger key; "12/3/2024 4:05:06 PM" under M/d/y packs 2024, 12,
    // 3, 16, 5, 6.
    return ((((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

long long ParseLocalDateKey(const std::wstring& text) {
    // Reads the locale on every call; Sort instead makes one keys object for all rows.
    return LocalDateKeys().Key(text);
}

bool SortListView::Attach(HWND list) {
    // Only an owner-data control works here, since its rows are held in rows_ and not in the
    // control.
    if (list == nullptr || !(GetWindowLongPtrW(list, GWL_STYLE) & LVS_OWNERDATA)) return false;
    return Subclass(list);
}

int SortListView::AddColumn(const std::wstring& header, int width, SortKind kind, int format) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(header.c_str());
    // Each column is inserted at the end, and its kind is recorded only when the insert succeeds,
    // so a kinds_ index is always the column's index.
    column.iSubItem = static_cast<int>(kinds_.size());
    const int index =
        static_cast<int>(SendMessageW(Handle(), LVM_INSERTCOLUMNW, kinds_.size(), reinterpret_cast<LPARAM>(&column)));
    if (index >= 0) kinds_.push_back(kind);
    return index;
}

int SortListView::AddRow(const std::vector<std::wstring>& cells, LPARAM data) {
    SortListRow row;
    // Extra cells are dropped; missing ones later read as empty through Cell.
    row.cells.assign(cells.begin(), cells.begin() + std::min(cells.size(), kinds_.size()));
    row.data = data;
    rows_.push_back(std::move(row));
    // NOSCROLL keeps the view where it is; if the control refuses the new count, the row is
    // removed again so rows_ and the control agree.
    if (!SendMessageW(Handle(), LVM_SETITEMCOUNT, rows_.size(), LVSICF_NOSCROLL)) {
        rows_.pop_back();
        return -1;
    }
    return RowCount() - 1;
}

void SortListView::SetRows(std::vector<SortListRow> rows) {
    for (SortListRow& row : rows)
        if (row.cells.size() > kinds_.size()) row.cells.resize(kinds_.size());
    rows_ = std::move(rows);
    SendMessageW(Handle(), LVM_SETITEMCOUNT, rows_.size(), 0);
}

const std::wstring& SortListView::Cell(int row, int column) const {
    // A static empty string lets Cell return a reference that outlives the call.
    static const std::wstring empty;
    if (row < 0 || row >= RowCount() || column < 0) return empty;
    const std::vector<std::wstring>& cells = rows_[row].cells;
    return column < static_cast<int>(cells.size()) ? cells[column] : empty;
}

std::wstring SortListView::CellText(int row, int column) const {
    return Cell(row, column);
}

bool SortListView::RowData(int row, LPARAM& data) const {
    if (row < 0 || row >= RowCount()) return false;
    data = rows_[row].data;
    return true;
}

int SortListView::SelectedRow() const {
    // Starting at -1 searches from the first row.
    return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The control's question for a cell it is about to draw or was asked for: the text, cut to its buffer.
void SortListView::FillCell(LVITEMW& item) const {
    // Nothing is written unless the control asked for text and gave a buffer.
    if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
    const std::wstring& cell = Cell(item.iItem, item.iSubItem);
    // One place is kept for the terminator: with a buffer of 5, "abcdefg" becomes "abcd".
    const size_t length = std::min(cell.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::wmemcpy(item.pszText, cell.data(), length);
    item.pszText[length] = L'\0';
}

// Typing letters in the list: the first row from iStart on whose first cell matches, wrapping if asked.
int SortListView::FindRow(const NMLVFINDITEMW& find) const {
    const LVFINDINFOW& info = find.lvfi;
    // Only text searches are answered; any other kind finds nothing.
    if (!(info.flags & (LVFI_STRING | LVFI_PARTIAL)) || info.psz == nullptr) return -1;
    const bool partial = (info.flags & LVFI_PARTIAL) != 0;
    const int count = RowCount();
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    // Example: 5 rows from row 3 search 3, 4, 0, 1, 2 with LVFI_WRAP and 3, 4 without. With no
    // rows the span is 0, so the modulo below never runs.
    const int span = (info.flags & LVFI_WRAP) ? count : count - start;
    for (int step = 0; step < span; ++step) {
        const int row = (start + step) % count;
        if (TextMatches(Cell(row, 0), info.psz, partial)) return row;
    }
    return -1;
}

void SortListView::SortBy(int column) {
    if (column < 0 || column >= static_cast<int>(kinds_.size())) return;
    // The same column again reverses the direction; another column starts ascending.
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    Sort(column, ascending_);
    ShowDirection();
}

void SortListView::Sort(int column, bool ascending) {
    // The column is already checked by SortBy.
    const SortKind kind = kinds_[column];
    const size_t count = rows_.size();
    // The keys are taken once before the sort; the locale's date picture once for all rows.
    std::vector<long long> numbers(count);
    // Text is compared straight from the cells; numbers and dates get one key per row, not one per
    // comparison.
    if (kind != SortKind::Text) {
        const LocalDateKeys dates;
        for (size_t row = 0; row < count; ++row)
            numbers[row] = NumberKey(Cell(static_cast<int>(row), column), kind, dates);
    }
    auto compare = [&](size_t a, size_t b) {
        if (kind == SortKind::Text)
            return CompareText(Cell(static_cast<int>(a), column), Cell(static_cast<int>(b), column));
        return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
    };
    // Ties keep the earlier order, in either direction.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // A descending sort flips the comparison instead of reversing the result, so equal rows keep
    // their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int result = compare(a, b);
        return ascending ? result < 0 : result > 0;
    });

    // These are old positions; order[position] names the old index of the row now at position, so
    // each is found where its row lands.
    const int selected = SelectedRow();
    const int focused =
        static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    std::vector<SortListRow> sorted;
    sorted.reserve(count);
    int newSelected = -1;
    int newFocused = -1;
    for (size_t position = 0; position < count; ++position) {
        if (static_cast<int>(order[position]) == selected) newSelected = static_cast<int>(position);
        if (static_cast<int>(order[position]) == focused) newFocused = static_cast<int>(position);
        sorted.push_back(std::move(rows_[order[position]]));
    }
    rows_ = std::move(sorted);
    // The control keeps selection by position: it follows the row to where the row went.
    MarkRow(-1, 0);
    if (newSelected >= 0) MarkRow(newSelected, LVIS_SELECTED);
    if (newFocused >= 0) MarkRow(newFocused, LVIS_FOCUSED);
    // The control fetches the reordered cells again through LVN_GETDISPINFOW when it repaints.
    InvalidateRect(Handle(), nullptr, FALSE);
}

// Sets the selected or focused state of one row, or with row -1 clears both on every row.
void SortListView::MarkRow(int row, UINT state) {
    LVITEMW item = {};
    // With row -1 the mask covers both states and state is 0, so both are cleared.
    item.stateMask = row < 0 ? LVIS_SELECTED | LVIS_FOCUSED : state;
    item.state = state;
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void SortListView::ShowDirection() {
    HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
    if (header == nullptr) return;
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        if (!SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) continue;
        // The arrow is cleared from every header item and set only on sortColumn_; with
        // sortColumn_ still -1 no header shows one.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == sortColumn_) item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

std::optional<LRESULT> SortListView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog passes the control's notifications back to it at kReflectBase plus WM_NOTIFY.
    if (message == kReflectBase + WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        switch (notice->code) {
        case LVN_COLUMNCLICK: SortBy(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem); return 0;
        case LVN_GETDISPINFOW: FillCell(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item); return 0;
        // The found row index, or -1, is the control's answer.
        case LVN_ODFINDITEMW: return FindRow(*reinterpret_cast<const NMLVFINDITEMW*>(lParam));
        default: break;
        }
    }
    // An owner-data control answers every row's data with 0; a reader of the control (in this process or
    // another) gets the row's own data, as from a list that stores its rows.
    if (message == LVM_GETITEMW) {
        const LRESULT answer = CallDefault(message, wParam, lParam);
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        // The row's data is filled in only when the default call succeeded and the caller asked
        // for LVIF_PARAM.
        if (answer && item != nullptr && (item->mask & LVIF_PARAM)) RowData(item->iItem, item->lParam);
        return answer;
    }
    return std::nullopt;
}
