#pragma once
// The replay browser: the replays of the player's replay folder in a sortable list with their details;
// watching one records it in the launcher state, as if the launcher had been started with "-replayGame".
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/resources/ResourceIds.h"
#include "launcher/ui/ImageWrapper.h"
#include "launcher/ui/window/Dialog.h"
#include "launcher/ui/window/SortListView.h"

inline constexpr int kReplayBrowserDialogId = IDD_REPLAY_BROWSER;
inline constexpr int kReplayListId = IDC_REPLAY_LIST;
inline constexpr int kReplayTitleId = IDC_REPLAY_TITLE;
inline constexpr int kReplayDescriptionId = IDC_REPLAY_DESCRIPTION;
inline constexpr int kReplayMapId = IDC_REPLAY_MAP;
inline constexpr int kReplayPlayersId = IDC_REPLAY_PLAYERS;
inline constexpr int kReplayBannerId = IDC_REPLAY_BANNER;
inline constexpr int kReplayMatchInfoId = IDC_REPLAY_MATCH_INFO;
inline constexpr int kReplayDescriptionCaptionId = IDC_REPLAY_DESCRIPTION_CAPTION;
inline constexpr int kReplayWatchId = IDC_REPLAY_WATCH;
inline constexpr int kReplayCancelId = IDC_REPLAY_CANCEL;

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
