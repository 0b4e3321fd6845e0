// The run-state handlers that the update code provides. Until that code is built, each one shows
// nothing and ends the run.
#include "launcher/core/RunStates.h"

int GetPatchState() { return Exit; }

int CheckForUpdatesState() { return Exit; }

void ApplyLocalPatchList() {}
