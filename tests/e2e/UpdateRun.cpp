// The update scenarios' runner: starts the launcher and answers the boxes of every launcher process.
#include "tests/e2e/UpdateRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "base/ScopedWin.h"
#include "tests/e2e/Clock.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestRegistry.h"

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static control that holds a message box's text
constexpr wchar_t kLauncherAppDefaults[] = L"Software\\Wine\\AppDefaults\\IVL3EP1.exe";

std::wstring PlainText(HWND window) {
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

struct BoxSearch {
    std::vector<std::pair<HWND, DWORD>> found;  // box and its process
};

// A message box of another process: a visible dialog with the text control.
BOOL CALLBACK CollectForeignBox(HWND window, LPARAM parameter) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (ClassNameOf(window) != kDialogClass || GetDlgItem(window, kMessageTextId) == nullptr) return TRUE;
    reinterpret_cast<BoxSearch*>(parameter)->found.emplace_back(window, owner);
    return TRUE;
}

}  // namespace

int AnswerOkButNeverRestart(const SeenBox& box) {
    return box.text == TableText(L"english", "Launcher:SysRestart") ? IDCANCEL : IDOK;
}

void BoxDesk::Poll(DWORD startedId, std::vector<SeenBox>& boxes) {
    BoxSearch search;
    EnumWindows(CollectForeignBox, reinterpret_cast<LPARAM>(&search));
    // Drop remembered handles whose window is gone, so the set stays small and a new box that gets
    // a reused handle value is still answered.
    std::erase_if(answered_, [&](HWND box) {
        return std::none_of(search.found.begin(), search.found.end(),
                            [&](const auto& seen) { return seen.first == box; });
    });
    // Posting the click does not close the box at once, so it may be found again on the next poll;
    // answered_ keeps it from being answered twice.
    for (const auto& [box, processId] : search.found) {
        if (answered_.count(box) != 0) continue;
        answered_.insert(box);
        // The caption comes from the window text and the message from the text control; the answer
        // stays IDOK until answer_ chooses.
        DeskBox seen{{PlainText(box), PlainText(GetDlgItem(box, kMessageTextId))}, processId, IDOK};
        seen.answer = answer_(seen.box);
        // A null button means the box lacks the chosen answer; offered records that, and the click
        // is still posted with a null control handle.
        HWND button = GetDlgItem(box, seen.answer);
        seen.offered = button != nullptr;
        seen_.push_back(seen);
        // Only the started process's boxes go into its outcome; boxes of helper processes are kept
        // in seen_ alone.
        if (seen.processId == startedId) boxes.push_back(seen.box);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(seen.answer, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}

std::vector<std::wstring> BoxDesk::Texts() const {
    std::vector<std::wstring> texts;
    for (const DeskBox& seen : seen_) texts.push_back(seen.box.text);
    return texts;
}

ProgramStart UpdateStart(const FixtureInstallation& fixture, const std::wstring& arguments) {
    // The folder must exist before TMP and TEMP point at it; EXPECT lets the run go on if it could
    // not be made.
    EXPECT_TRUE(MakeFolders(fixture.TempDir()));
    ProgramStart start = fixture.LauncherStart(arguments);
    start.environment.push_back({L"TMP", fixture.TempDir()});
    start.environment.push_back({L"TEMP", fixture.TempDir()});
    return start;
}

UpdateRun RunUpdate(const FixtureInstallation& fixture, const std::wstring& arguments, BoxDesk& desk,
                    std::function<bool(DWORD processId)> look, HANDLE userToken, const std::wstring& currentFolder) {
    UpdateRun run;
    ProgramStart start = UpdateStart(fixture, arguments);
    start.userToken = userToken;
    if (!currentFolder.empty()) start.currentFolder = currentFolder;
    HWND closed = nullptr;
    // The lambda refers to run and closed, locals of this call, so it must not outlive RunUpdate.
    start.whileRunning = [&](DWORD processId) {
        if (look && !look(processId)) return false;
        HWND menu = TopWindowOf(processId, kMenuClass);
        // closed holds the menu already sent a close, so a menu that is still on its way out is
        // not counted or closed again.
        if (menu != nullptr && menu != closed) {
            run.menuShown = true;
            closed = menu;
            PostClose(menu);
        }
        return true;
    };
    run.outcome = RunProgram(start, desk);
    return run;
}

int ElevationTypeOfToken(HANDLE token) {
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    // On failure 0 is returned, which is none of the three elevation types.
    return GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size) ? static_cast<int>(type) : 0;
}

int ElevationTypeOfProcess(DWORD processId) {
    ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, &token)) return 0;
    ScopedHandle owned(token);
    return ElevationTypeOfToken(token);
}

HANDLE NewFilteredUserToken() {
    HANDLE raw = nullptr;
    // TOKEN_DUPLICATE is needed because DuplicateTokenEx copies this token itself when it is
    // already limited.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &raw)) return nullptr;
    ScopedHandle own(raw);
    ScopedHandle linked;
    HANDLE source = own.get();
    if (ElevationTypeOfToken(source) != TokenElevationTypeLimited) {
        TOKEN_LINKED_TOKEN link = {};
        DWORD size = 0;
        // For a full token the linked token is the limited one; for a default token there is no
        // link, and null is returned.
        if (!GetTokenInformation(own.get(), TokenLinkedToken, &link, sizeof(link), &size)) return nullptr;
        // linked takes ownership, so the linked handle is closed when it goes out of scope; only
        // the duplicate below outlives the call.
        linked.reset(link.LinkedToken);
        source = linked.get();
    }
    HANDLE primary = nullptr;
    // A primary token is made because starting a process as another user needs one, not an
    // impersonation token.
    if (!DuplicateTokenEx(source, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return nullptr;
    return primary;
}

LauncherWindowsVersion::LauncherWindowsVersion(const wchar_t* version)
    : value_(std::make_unique<ScopedRegText>(HKEY_CURRENT_USER, kLauncherAppDefaults, L"Version", version)) {}

// Defined here, where ScopedRegText is a complete type, so that the unique_ptr can delete it.
LauncherWindowsVersion::~LauncherWindowsVersion() = default;
