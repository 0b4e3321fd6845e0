#pragma once
// The process-wide launcher state: command-line tokens and switches, the game's argument list and the flags
// the run states share. Platform-free: handles are kept as opaque pointers so the command-line rules build
// and test natively.
#include <string>
#include <vector>

#include "launcher/app/RunStateLoop.h"

constexpr int kMaxArgs = 20;

// What the process ends with, besides -1 after a start-up failure: what a script that runs "-getPatch",
// "-applyPatch" or "-verify" reads (the README lists them).
enum LauncherExitCode : int {
    kExitDone = 0,              // done, or nothing to do (no update offered, every file whole)
    kExitFailed = 1,            // the update, the check or the repair failed, or the player declined it
    kExitHandedOver = 2,        // "-quiet": the update replaces the launcher itself and goes on in a copy
    kExitRestartNeeded = 3010,  // done, but finished only by the next system start (as installers report it)
};

struct LauncherApp {
    void* instance = nullptr;   // HINSTANCE of the program
    void* uiMutex = nullptr;    // HANDLE of the UI guard while the menu is open
    void* gameMutex = nullptr;  // HANDLE of the game guard while a game is followed
    bool getPatch = false;
    bool showUi = false;
    bool animating = false;
    bool returnToUi = false;
    bool replayGame = false;
    bool updateMode = false;
    bool verify = false;     // "-verify": check and repair the installation instead of the run states
    bool logUpdate = false;  // "-logUpdate": the update writes its diagnostic log (UpdateLog.h)
    // "-quiet": a run for a script: no message box (each is logged and answered No, Cancel or OK, never
    // agreeing to anything), no menu after the update, and the exit code says how it went.
    bool quiet = false;
    int exitCode = kExitDone;  // what the launcher ends with when start-up succeeded
    bool noGenerate = false;
    int argCount = 0;
    wchar_t* args[kMaxArgs] = {};  // point into the command line text that SplitCommandLine cuts in place
    std::wstring replayFile;
    std::wstring launcherDir;
    std::vector<std::wstring> gameArgs;
    std::vector<std::wstring> extraArgs;
    std::string patchBase;  // 8-bit, ANSI code page
    std::wstring runVersion;
    std::wstring applyPatch;

    // Cuts the text in place into at most 19 tokens (entry 0 is an empty text), then runs ParseArguments.
    void SplitCommandLine(wchar_t* commandLine);
    // Reads the switches by the one table of them in LauncherApp.cpp; other tokens are the game's.
    void ParseArguments();
    // The switches the update hand-over passes on to the launcher copy it brings up, by the same table:
    // "-patchBase" with updateBase (the base this launcher uses, quoted when it holds blanks) and each
    // switch passed on when set ("-logUpdate"), separated by blanks. The request is the caller's.
    std::wstring HandOverSwitches(const std::string& updateBase) const;
    // The run state the loop starts in: Menu with "-ui", else GetPatch with "-getPatch", else Launch.
    // "-applyPatch" is dispatched before this and does not enter the loop.
    RunState FirstRunState() const;

    void AddGameArgument(const std::wstring& text);
    void AddReplay(const std::wstring& quotedPath);  // "-replayGame" and the path: two entries
    void SetReplayFile(const std::wstring& path);
    std::wstring GetGameArgumentLine() const;  // each entry followed by one blank
    void ResetGameArguments();                 // gameArgs becomes a copy of extraArgs

    // Windows shell (LauncherAppWin.cpp): patchBase, or the configured "BaseURL".
    std::string GetUpdateBaseUrl() const;
};

// The one record of the process.
LauncherApp& TheApp();
