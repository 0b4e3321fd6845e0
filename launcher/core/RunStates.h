#pragma once
// The launcher's state machine with its real handlers (Windows).
#include "launcher/core/RunStateLoop.h"

void RunStates(int first);  // loop, then the relaunch with "-ui" after an update run
int MenuState();
int UninstallState();
void PumpMessages();  // dispatch every queued message of the thread, without waiting

// Handlers whose work lives in other subsystems.
int LaunchGameState();
int GetPatchState();
int CheckForUpdatesState();
int RunMainWindow();          // MainWindow::Run
void ApplyLocalPatches();     // the "-applyPatch" procedure
