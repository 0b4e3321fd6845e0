#pragma once
// The update run states and the steps around them (Windows).
#include "launcher/app/RunStateLoop.h"
#include "launcher/update/context/UpdateContext.h"
#include "launcher/update/list/PatchList.h"

// The run-state handlers: "-getPatch" and the menu's update check.
RunState GetPatchState();
RunState CheckForUpdatesState();

RunState RunPatchSession(const UpdateContext& context, const PatchList& list);
// Ends this launcher after handing the update over to the update helper, unless it is that hand-over's
// copy already (then it returns). replacesLauncher: the list replaces this program's own file.
void RelaunchForUpdate(bool replacesLauncher);
// "-verify": ends this launcher after handing the check and repair over to the update helper where this
// process's user cannot change the installation (Vista and later); returns when this launcher does them.
void RelaunchForVerifyIfNeeded();
void RestartWindows();
