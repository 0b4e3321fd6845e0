/*
 * Shows the replays of the replay folder in a modal dialog. OnInitDialog sets the localized texts,
 * the banner and the columns, then ScanFolder reads each candidate file's header and hands the
 * list all rows at once. The data of each row is the index of its item in items_, which
 * SelectedItem maps back to the item. A click fills the detail fields. A double-click or the watch
 * button records the replay in the launcher state and sets browserResult_ to 0; cancelling leaves
 * it at 3, so Run returns false.
 */
#include "launcher/ui/ReplayBrowser.h"

#include <commctrl.h>

#include "base/ScopedWin.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/install/Paths.h"
#include "launcher/replays/ReplayHeaderWin.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/LauncherBitmap.h"
#include "launcher/ui/window/Placement.h"

namespace {

constexpr wchar_t kReplaySuffix[] = L"EFReplay";
// Full paths longer than this are skipped by ScanFolder.
constexpr size_t kMaxReplayPath = 259;

struct ColumnSpec {
    const char* label;
    int width;  // pixels
    SortKind kind;
};

constexpr ColumnSpec kColumns[] = {
    {label::kReplayBrowserNamecolumn, 420, SortKind::Text},
    {label::kReplayBrowserVersioncolumn, 80, SortKind::Text},
    {label::kReplayBrowserDatecolumn, 120, SortKind::Date},
};

// The folder's entries without their short names, fetched in large batches; a system that knows neither
// (before Windows 7) lists them the plain way.
ScopedFind OpenListing(const std::wstring& pattern, WIN32_FIND_DATAW& entry) {
    // FindExInfoBasic leaves out short names and FIND_FIRST_EX_LARGE_FETCH asks for bigger
    // batches; a system that rejects either gets ERROR_INVALID_PARAMETER and falls back to
    // FindFirstFileW.
    ScopedFind listing(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH));
    if (!listing && GetLastError() == ERROR_INVALID_PARAMETER) listing.reset(FindFirstFileW(pattern.c_str(), &entry));
    return listing;
}

std::wstring LabelText(const char* label) {
    return TheStringManager().Get(label, true);
}

}  // namespace

bool HasReplaySuffix(const std::wstring& path) {
    // The length leaves out the terminator, 8 characters, so only the tail of the path is
    // compared; "a.efreplay" and "aEFReplay" both match.
    const size_t length = sizeof(kReplaySuffix) / sizeof(wchar_t) - 1;
    if (path.size() < length) return false;
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str() + path.size() - length,
                          static_cast<int>(length), kReplaySuffix, static_cast<int>(length)) == CSTR_EQUAL;
}

bool CReplayBrowser::Run(HWND parent) {
    // The result comes from browserResult_, which only Watch changes, and not from the end code of
    // the dialog.
    RunModal(GetModuleHandleW(nullptr), kReplayBrowserDialogId, parent);
    return browserResult_ == 0;
}

BOOL CReplayBrowser::OnInitDialog() {
    HWND dialog = Handle();
    CentreInWorkArea(dialog, GetWindow(dialog, GW_OWNER));
    SetWindowTextW(dialog, LabelText(label::kReplayBrowserTitlebar).c_str());
    banner_.Attach(ShowLauncherBitmap(dialog, kReplayBannerId, L"640banner.bmp"));
    SetLabelText(kReplayWatchId, label::kReplayBrowserWatchreplay);
    SetLabelText(kReplayCancelId, label::kDialogCancel);
    SetLabelText(kReplayMatchInfoId, label::kReplayBrowserMatchinfo);
    SetLabelText(kReplayDescriptionCaptionId, label::kReplayBrowserDescription);
    ResetDetails();
    HWND list = GetDlgItem(dialog, kReplayListId);
    list_.Attach(list);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (const ColumnSpec& column : kColumns) list_.AddColumn(LabelText(column.label), column.width, column.kind);
    // The list must be attached and its columns added before ScanFolder gives it rows.
    ScanFolder(GetReplayFolder());
    return TRUE;
}

void CReplayBrowser::SetLabelText(int controlId, const char* label) {
    SetDlgItemTextW(Handle(), controlId, LabelText(label).c_str());
}

void CReplayBrowser::ScanFolder(const std::wstring& folder) {
    if (folder.empty()) return;  // no documents folder: an empty list
    WIN32_FIND_DATAW entry = {};
    ScopedFind listing = OpenListing(folder + L"\\*", entry);
    if (!listing) return;
    const FileTimeWriter dates;
    std::vector<SortListRow> rows;
    do {
        // Only files are considered; directories are skipped before any path is built.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = folder + L"\\" + entry.cFileName;
        // The cheap length check comes before the suffix comparison.
        if (path.size() > kMaxReplayPath || !HasReplaySuffix(path)) continue;
        ReplayHeader header;
        std::wstring version;
        // ReadListed fills the header fields and the version string; a file whose header cannot be
        // read is left out of the list.
        if (!header.ReadListed(path, entry.ftCreationTime, dates, version)) continue;  // not a replay: left out
        auto item = std::make_unique<ReplayListItem>();
        item->fileName = entry.cFileName;
        item->version = version;
        item->title = header.title;
        item->description = header.description;
        item->mapName = header.mapName;
        item->playerCount = header.playerCount;
        item->fileDate = header.fileDate;
        item->path = path;
        // The id equals the index the item will have after the push_back below, so the row data
        // indexes items_ directly.
        item->id = static_cast<int>(items_.size());
        // The cells follow the order of kColumns (name, version, date); the row is built before
        // the item is moved into items_.
        rows.push_back({{item->fileName, item->version, item->fileDate}, item->id});
        items_.push_back(std::move(item));
    } while (FindNextFileW(listing.get(), &entry));
    // The list learns all its rows at once and shows them complete.
    list_.SetRows(std::move(rows));
}

void CReplayBrowser::ResetDetails() {
    HWND dialog = Handle();
    SetDlgItemTextW(dialog, kReplayTitleId, L"");
    SetLabelText(kReplayMapId, label::kReplayBrowserMap);
    SetLabelText(kReplayPlayersId, label::kReplayBrowserNumplayers);
    SetDlgItemTextW(dialog, kReplayDescriptionId, L"");
}

const ReplayListItem* CReplayBrowser::SelectedItem() const {
    const int row = list_.SelectedRow();
    if (row < 0) return nullptr;
    LPARAM id = 0;
    // If a row's data cannot be read, that row shows the first item.
    if (!list_.RowData(row, id)) id = 0;  // unreadable row data counts as the first item
    // An id outside items_ gives no selection, so the details are reset rather than read out of
    // range.
    if (id < 0 || id >= static_cast<LPARAM>(items_.size())) return nullptr;
    return items_[id].get();
}

void CReplayBrowser::ShowDetails() {
    const ReplayListItem* item = SelectedItem();
    if (item == nullptr) {
        ResetDetails();
        return;
    }
    HWND dialog = Handle();
    SetDlgItemTextW(dialog, kReplayTitleId, item->title.c_str());
    SetDlgItemTextW(dialog, kReplayDescriptionId, item->description.c_str());
    // playerCount is already text, so it follows the label after a space.
    SetDlgItemTextW(dialog, kReplayPlayersId,
                    (LabelText(label::kReplayBrowserNumplayers) + L" " + item->playerCount).c_str());
    SetDlgItemTextW(dialog, kReplayMapId, (LabelText(label::kReplayBrowserMap) + L" " + item->mapName).c_str());
}

void CReplayBrowser::Watch() {
    const ReplayListItem* item = SelectedItem();
    if (item == nullptr) return;  // nothing chosen: the dialog stays open
    // The same record the command line's "-replayGame" leaves.
    LauncherApp& app = TheApp();
    // All three records are set before the dialog ends, so the launcher state is complete when Run
    // returns.
    app.replayGame = true;
    app.SetReplayFile(item->path);
    app.AddReplay(L"\"" + item->path + L"\"");
    // browserResult_ must be 0 before End, because Run reads it as soon as the modal loop returns.
    browserResult_ = 0;
    End(1);
}

INT_PTR CReplayBrowser::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case kReplayWatchId: Watch(); return TRUE;
        case kReplayCancelId:
        // The dialog ends with the id of the control, and browserResult_ stays 3.
        case IDCANCEL: End(LOWORD(wParam)); return TRUE;  // the cancel button, Escape, the close box
        default: break;
        }
    }
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        // A click on empty space leaves no selected row, so ShowDetails clears the fields.
        if (notice->idFrom == kReplayListId && notice->code == NM_CLICK) ShowDetails();
        if (notice->idFrom == kReplayListId && notice->code == NM_DBLCLK) Watch();
        // Header clicks go back to the list, which sorts itself.
        LRESULT result = 0;
        // Every list notification is also passed back to the list, and the result it gives becomes
        // the dialog's message result.
        if (ReflectNotification(message, wParam, lParam, result)) SetMessageResult(result);
        return TRUE;
    }
    return Dialog::HandleMessage(message, wParam, lParam);
}
