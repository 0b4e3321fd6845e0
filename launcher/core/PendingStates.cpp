// The run-state handlers that the update and main window code provide. Until that code is
// built, each one shows nothing and ends the run.
#include "launcher/core/RunStates.h"

int GetPatchState() { return Exit; }

int CheckForUpdatesState() { return Exit; }

int RunMainWindow() { return Exit; }

void ApplyLocalPatchList() {}
