#pragma once
// Running the launcher for an update scenario. An update may involve several launcher processes (the
// update helper brings up a copy from the temporary folder, which starts the installed launcher again when
// it is done), and some questions need another answer than OK (No to the offered update, Cancel to the
// restart), so the boxes of every process but this test program are answered here, each as the scenario
// chooses.
#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ProgramRun.h"

class ScopedRegText;

// The button to press in a box: IDOK, IDCANCEL, IDYES or IDNO.
using BoxAnswer = std::function<int(const SeenBox&)>;

// OK to everything but the offered restart, which is cancelled: a restart would end the whole prefix.
int AnswerOkButNeverRestart(const SeenBox& box);

struct DeskBox {
    SeenBox box;
    DWORD processId = 0;
    int answer = IDOK;
    bool offered = false;  // the box had that button
};

// Answers the message boxes of every other process, once each, in the order they come up; the started
// program's own boxes are its outcome's.
class BoxDesk : public BoxResponder {
public:
    explicit BoxDesk(BoxAnswer answer = AnswerOkButNeverRestart) : answer_(std::move(answer)) {}
    void Poll(DWORD processId, std::vector<SeenBox>& boxes) override;
    // Answers the boxes up now when no program is being run.
    void AnswerWaitingBoxes() {
        std::vector<SeenBox> none;
        Poll(0, none);
    }
    const std::vector<DeskBox>& Seen() const { return seen_; }
    // The texts of the boxes seen, in order.
    std::vector<std::wstring> Texts() const;

private:
    BoxAnswer answer_;
    std::set<HWND> answered_;
    std::vector<DeskBox> seen_;
};

struct UpdateRun {
    ProgramOutcome outcome;  // the started launcher
    bool menuShown = false;  // its menu came up (and was closed at once)
};

// The start of the fixture's launcher with the scenario's own temporary folder.
ProgramStart UpdateStart(const FixtureInstallation& fixture, const std::wstring& arguments);
// Starts the launcher (UpdateStart), lets the desk answer every box and closes the launcher's menu as soon
// as it opens. look, when given, sees the launcher every poll and may end it by returning false.
// userToken, when given, starts the launcher as the user it stands for; currentFolder, when not empty,
// is the folder it is started in.
UpdateRun RunUpdate(const FixtureInstallation& fixture, const std::wstring& arguments, BoxDesk& desk,
                    std::function<bool(DWORD processId)> look = {}, HANDLE userToken = nullptr,
                    const std::wstring& currentFolder = {});

// A primary token of a filtered administrator, the rights a user has on Vista and later until asked to
// elevate: this process's own token when it is one, else the filtered token linked to it. Null when
// there is none; the caller closes it.
HANDLE NewFilteredUserToken();

// The elevation type (TokenElevationType: 1 default, 2 full, 3 limited) of a running process's token,
// or of a token; 0 when it cannot be read.
int ElevationTypeOfProcess(DWORD processId);
int ElevationTypeOfToken(HANDLE token);

// Wine reports this Windows version to the launcher ("winxp", "win7") while the object lives.
class LauncherWindowsVersion {
public:
    explicit LauncherWindowsVersion(const wchar_t* version);
    ~LauncherWindowsVersion();

private:
    std::unique_ptr<ScopedRegText> value_;
};
