#include "launcher/ui/window/SortListView.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "launcher/ui/window/Dialog.h"

namespace {

// What one row sorts by, taken once before the sort so that the comparison never asks the control.
struct RowKey {
    LPARAM data = 0;
    std::wstring text;
    long long number = 0;
};

struct SortContext {
    const std::vector<RowKey>* keys;
    SortKind kind;
    bool ascending;
};

int CompareKeys(const RowKey& a, const RowKey& b, SortKind kind) {
    if (kind == SortKind::Text) {
        // Flags 0: case-sensitive, in the user's collation.
        const int order = CompareStringW(LOCALE_USER_DEFAULT, 0, a.text.c_str(), -1, b.text.c_str(), -1);
        return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
    }
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

// During the sort each row's data is its position in the key table; ties keep the earlier order.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM context) {
    const auto& sort = *reinterpret_cast<const SortContext*>(context);
    const auto& keys = *sort.keys;
    int order = CompareKeys(keys[first], keys[second], sort.kind);
    if (!sort.ascending) order = -order;
    if (order == 0) order = first < second ? -1 : first > second ? 1 : 0;
    return order;
}

// Which of day, month and year the short date picture names first, second and third ("M/d/yyyy").
void DateOrder(wchar_t order[3]) {
    wchar_t picture[80] = {};
    order[0] = L'M';
    order[1] = L'd';
    order[2] = L'y';
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 80) == 0) return;
    int found = 0;
    bool quoted = false;
    for (const wchar_t* c = picture; *c && found < 3; ++c) {
        if (*c == L'\'') quoted = !quoted;
        if (quoted || (*c != L'd' && *c != L'M' && *c != L'y')) continue;
        if (std::find(order, order + found, *c) == order + found) order[found++] = *c;
    }
}

std::wstring LocaleText(LCTYPE type) {
    wchar_t text[40] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 40);
    return text;
}

}  // namespace

long long ParseLocalDateKey(const std::wstring& text) {
    std::vector<long long> numbers;
    for (size_t i = 0; i < text.size() && numbers.size() < 6;) {
        if (!std::iswdigit(text[i])) {
            ++i;
            continue;
        }
        long long value = 0;
        for (; i < text.size() && std::iswdigit(text[i]) && value < 100000; ++i) value = value * 10 + (text[i] - L'0');
        numbers.push_back(value);
    }
    if (numbers.size() < 3) return 0;
    wchar_t order[3];
    DateOrder(order);
    long long day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        if (order[i] == L'd') day = numbers[i];
        if (order[i] == L'M') month = numbers[i];
        if (order[i] == L'y') year = numbers[i];
    }
    if (year < 100) year += year < 50 ? 2000 : 1900;  // two-digit years of the short date
    long long hour = numbers.size() > 3 ? numbers[3] : 0;
    const long long minute = numbers.size() > 4 ? numbers[4] : 0;
    const long long second = numbers.size() > 5 ? numbers[5] : 0;
    // A twelve-hour clock writes its morning or afternoon designator beside the time.
    const std::wstring am = LocaleText(LOCALE_S1159);
    const std::wstring pm = LocaleText(LOCALE_S2359);
    const bool isPm = !pm.empty() && pm != am && text.find(pm) != std::wstring::npos;
    const bool isAm = !am.empty() && pm != am && text.find(am) != std::wstring::npos;
    if (isPm && hour < 12) hour += 12;
    if (isAm && hour == 12) hour = 0;
    return ((((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

bool SortListView::Attach(HWND list) {
    return Subclass(list);
}

int SortListView::AddColumn(const std::wstring& header, int width, SortKind kind, int format) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(header.c_str());
    column.iSubItem = static_cast<int>(kinds_.size());
    const int index =
        static_cast<int>(SendMessageW(Handle(), LVM_INSERTCOLUMNW, kinds_.size(), reinterpret_cast<LPARAM>(&column)));
    if (index >= 0) kinds_.push_back(kind);
    return index;
}

int SortListView::AddRow(const std::vector<std::wstring>& cells, LPARAM data) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = RowCount();
    item.pszText = const_cast<wchar_t*>(cells.empty() ? L"" : cells[0].c_str());
    item.lParam = data;
    const int row = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return -1;
    for (size_t column = 1; column < cells.size() && column < kinds_.size(); ++column) {
        LVITEMW cell = {};
        cell.iSubItem = static_cast<int>(column);
        cell.pszText = const_cast<wchar_t*>(cells[column].c_str());
        SendMessageW(Handle(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
    }
    return row;
}

int SortListView::RowCount() const {
    return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0));
}

std::wstring SortListView::CellText(int row, int column) const {
    // Grow the buffer until the text fits: the control answers with the number of characters copied.
    for (int size = 256; size <= 65536; size *= 4) {
        std::wstring buffer(size, L'\0');
        LVITEMW cell = {};
        cell.iSubItem = column;
        cell.pszText = buffer.data();
        cell.cchTextMax = size;
        const int length =
            static_cast<int>(SendMessageW(Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell)));
        if (length < size - 1) return buffer.substr(0, std::wcslen(buffer.c_str()));
    }
    return {};
}

bool SortListView::RowData(int row, LPARAM& data) const {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return false;
    data = item.lParam;
    return true;
}

int SortListView::SelectedRow() const {
    return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SortListView::SortBy(int column) {
    if (column < 0 || column >= static_cast<int>(kinds_.size())) return;
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    Sort(column, ascending_);
    ShowDirection();
}

void SortListView::Sort(int column, bool ascending) {
    const int count = RowCount();
    std::vector<RowKey> keys(count);
    const SortKind kind = kinds_[column];
    for (int row = 0; row < count; ++row) {
        RowKey& key = keys[row];
        RowData(row, key.data);
        key.text = CellText(row, column);
        if (kind == SortKind::Date) key.number = ParseLocalDateKey(key.text);
        if (kind == SortKind::Number) key.number = std::wcstoll(key.text.c_str(), nullptr, 10);
    }
    // Number the rows for the comparison, sort, then give every row its own data back.
    auto setData = [this](int row, LPARAM data) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        item.lParam = data;
        SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    };
    for (int row = 0; row < count; ++row) setData(row, row);
    SortContext context{&keys, kind, ascending};
    SendMessageW(Handle(), LVM_SORTITEMS, reinterpret_cast<WPARAM>(&context), reinterpret_cast<LPARAM>(&CompareRows));
    for (int row = 0; row < count; ++row) {
        LPARAM position = 0;
        if (RowData(row, position) && position >= 0 && position < count) setData(row, keys[position].data);
    }
}

void SortListView::ShowDirection() {
    HWND header = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
    if (header == nullptr) return;
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        if (!SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == sortColumn_) item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

std::optional<LRESULT> SortListView::HandleMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == kReflectBase + WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        if (notice->code == LVN_COLUMNCLICK) {
            SortBy(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            return 0;
        }
    }
    return std::nullopt;
}
