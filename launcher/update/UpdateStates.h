#pragma once
// The update run states and the steps around them (Windows).
#include "launcher/update/PatchList.h"

int RunPatchSession(const PatchList& list);
void RelaunchForUpdate();
void RestartWindows();
