// The handler of the Launch run state: one launcher at a time follows a game; it picks the version,
// finds its program, starts it, shows the splash while the game loads, follows the game (also across a
// restart that another launcher announces) and decides from the exit code what comes next.
#include "launcher/launch/GameLaunch.h"

#include <windows.h>

#include <string>

#include "base/ScopedWin.h"
#include "launcher/launch/SkuFiles.h"
#include "launcher/app/Guards.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/app/Messages.h"
#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/launch/CProcess.h"
#include "launcher/replays/ReplayHeaderWin.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/SplashScreen.h"
#include "launcher/resources/TextLabels.h"

using enum RunState;

namespace {

constexpr wchar_t kLowestVersion[] = L"1.0";

// Another launcher follows a game: show that game instead of starting a second one.
void BringRunningGameForward() {
    HWND game = FindWindowW(kGameWindowClass, nullptr);
    if (game == nullptr) return;
    ShowWindow(game, SW_SHOWNORMAL);
    SetForegroundWindow(game);
}

// The newest installed version, unless a replay (when its header can be read) or the command line asks
// for another. The command line's version does not count while a replay is to be watched.
std::wstring ChooseVersion(const LauncherApp& app) {
    std::wstring version = FindHighestSkuVersion(kLowestVersion, nullptr);
    if (app.replayGame) {
        std::wstring replayVersion;
        if (ReplayHeader().Read(app.replayFile, replayVersion)) version = replayVersion;
    } else if (!app.runVersion.empty()) {
        version = app.runVersion;
    }
    return version;
}

// A message whose text label is a format with one text argument.
void ShowFormattedError(const char* textLabel, const std::wstring& argument) {
    StringManager& strings = TheStringManager();
    const std::wstring text = FormatText(strings.Get(textLabel), {argument});
    ShowTextMessage(text, strings.Get(label::kLauncherLauncherErrorCaption), MB_OK);
}

// With "-qvd_gl_nogenerate" another launcher follows the game: tell it (through its splash window) which
// process to follow now, and leave the following to it.
void AnnounceGame(const CProcess& game) {
    const UINT message = RegisterWindowMessageW(kProcessAnnouncementMessage);
    PostMessageW(HWND_BROADCAST, message, game.ProcessId(), game.ThreadId());
}

enum class SliceResult { ProcessEnded, CloseSplash, Message, TimedOut };

// One slice of the follow loop: a single wait that wakes when the game ends, when the game signals that it
// has loaded, when a window message arrives for this thread, or after 50 ms. A game already seen to end is
// not waited on again (its handle would end every wait at once), so inside the grace period the slice
// waits for the event and the messages only. A failing wait counts as an end, after a pause, so the loop
// neither waits for it forever nor spins.
SliceResult WaitOneSlice(const CProcess& game, bool gameEnded, HANDLE closeEvent) {
    HANDLE handles[2] = {};
    DWORD count = 0;
    const bool waitOnGame = !gameEnded && game.HoldsProcess();
    if (waitOnGame) handles[count++] = game.Handle();
    if (closeEvent != nullptr) handles[count++] = closeEvent;
    // Messages that arrived since the queue was last emptied wake it, also when a timed-out round did not
    // look at the queue.
    const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, kFollowSliceMs, QS_ALLINPUT);
    if (result == WAIT_TIMEOUT) return SliceResult::TimedOut;
    if (result == WAIT_OBJECT_0 + count) return SliceResult::Message;
    if (waitOnGame && result == WAIT_OBJECT_0) return SliceResult::ProcessEnded;
    if (result < WAIT_OBJECT_0 + count) return SliceResult::CloseSplash;
    Sleep(kFollowSliceMs);
    return SliceResult::ProcessEnded;
}

// Follows the game until it has ended and the grace period is over. An end inside the grace period does
// not end the following, so that a successor announced shortly after the old process ended is taken.
// While nothing happens, a round is the one wait: the queue is emptied only after something woke it.
void FollowGame(CProcess& game, SplashScreen& splash, HANDLE closeEvent) {
    const DWORD start = GetTickCount();
    bool gameEnded = !game.HoldsProcess();
    bool pump = true;
    for (;;) {
        if (pump) PumpMessages();
        DWORD processId = 0;
        DWORD threadId = 0;
        if (splash.TakeAnnouncement(processId, threadId) && processId != 0) {
            game.Attach(processId, threadId);
            gameEnded = !game.HoldsProcess();
        }
        // Unsigned difference: right also across the wrap of the tick count.
        if (gameEnded && GetTickCount() - start > kGracePeriodMs) return;

        const SliceResult slice = WaitOneSlice(game, gameEnded, closeEvent);
        pump = slice != SliceResult::TimedOut;
        if (slice == SliceResult::ProcessEnded) gameEnded = true;
        if (slice == SliceResult::CloseSplash && splash.Window() != nullptr) DestroyWindow(splash.Window());
    }
}

// The exit code decides: the update check when the game asks for it, else back to the menu when the game
// was started from there, else the end of the run.
RunState NextStateAfterGame(DWORD exitCode, bool returnToUi) {
    if (exitCode == RequestUpdateExitCode) return GetPatch;
    return returnToUi ? Menu : Exit;
}

// The game is over (or never started): other launchers may start one again, and the next start collects
// its arguments afresh.
void EndLaunch(LauncherApp& app) {
    ReleaseGameGuard();
    app.ResetGameArguments();
}

}  // namespace

RunState LaunchGameState() {
    LauncherApp& app = TheApp();
    // The guard handle of a launcher that finds a game already followed stays open until it ends.
    if (!app.noGenerate && !AcquireGameGuard()) {
        BringRunningGameForward();
        return Exit;
    }

    const std::wstring version = ChooseVersion(app);
    std::wstring gamePath;
    if (!FindSkuExecutable(version, gamePath)) {
        ShowFormattedError(label::kLauncherCantFindVersionNInstallPatches, version);
        return Exit;
    }

    CProcess game;
    const std::wstring argumentLine = app.GetGameArgumentLine();
    if (!game.Create(gamePath, argumentLine.c_str())) {
        ShowFormattedError(label::kLauncherCantStartGame, gamePath);
        EndLaunch(app);
        return app.returnToUi ? Menu : Exit;
    }

    if (app.noGenerate) {
        AnnounceGame(game);
        game.Close();
        return Exit;
    }

    {
        ScopedHandle closeEvent(CreateEventW(nullptr, FALSE, FALSE, kCloseSplashEventName));
        SplashScreen splash;
        if (splash.Create(nullptr) != nullptr) ShowWindow(splash.Window(), SW_SHOWNORMAL);
        FollowGame(game, splash, closeEvent.get());
        if (splash.Window() != nullptr) DestroyWindow(splash.Window());
    }

    const DWORD exitCode = game.WaitForExit();
    EndLaunch(app);
    const RunState next = NextStateAfterGame(exitCode, app.returnToUi);
    game.Close();
    return next;
}
