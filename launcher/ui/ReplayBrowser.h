#pragma once
// The replay browser: the replays of the player's replay folder in a sortable list with their details;
// watching one records it in the launcher state, as if the launcher had been started with "-replayGame".
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/ui/ImageWrapper.h"
#include "launcher/ui/window/Dialog.h"
#include "launcher/ui/window/SortListView.h"

inline constexpr int kReplayBrowserDialogId = 118;
inline constexpr int kReplayListId = 1044;
inline constexpr int kReplayTitleId = 1038;
inline constexpr int kReplayDescriptionId = 1039;
inline constexpr int kReplayMapId = 1040;
inline constexpr int kReplayPlayersId = 1042;
inline constexpr int kReplayBannerId = 1050;
inline constexpr int kReplayMatchInfoId = 1052;
inline constexpr int kReplayDescriptionCaptionId = 1053;
inline constexpr int kReplayWatchId = 1036;
inline constexpr int kReplayCancelId = 1034;

struct ReplayListItem {
    std::wstring fileName;
    std::wstring version;
    std::wstring title;
    std::wstring description;
    std::wstring mapName;
    std::wstring playerCount;
    std::wstring fileDate;
    std::wstring path;  // replay folder, "\", fileName
    int id = 0;         // position in the browser's items; the row's data
};

// True when the name ends in "EFReplay", ignoring case; no dot is needed before it.
bool HasReplaySuffix(const std::wstring& path);

class CReplayBrowser : public Dialog {
public:
    CReplayBrowser();  // makes sure the list view's window class exists before the dialog is built
    // Modal over parent; true when the user chose a replay to watch (browserResult 0).
    bool Run(HWND parent);
    int BrowserResult() const { return browserResult_; }
    const std::vector<std::unique_ptr<ReplayListItem>>& Items() const { return items_; }

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void SetLabelText(int controlId, const char* label);
    void ResetDetails();
    void ShowDetails();
    void ScanFolder(const std::wstring& folder);
    void Watch();
    const ReplayListItem* SelectedItem() const;

    std::vector<std::unique_ptr<ReplayListItem>> items_;
    int browserResult_ = 3;
    SortListView list_;
    ImageWrapper banner_;
};
