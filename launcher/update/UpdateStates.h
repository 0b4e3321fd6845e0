#pragma once
// The update run states and the steps around them (Windows).
#include "launcher/update/PatchList.h"

// The run-state handlers: "-getPatch" and the menu's update check.
int GetPatchState();
int CheckForUpdatesState();

int RunPatchSession(const PatchList& list);
void RelaunchForUpdate();
void RestartWindows();
