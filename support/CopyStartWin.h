#pragma once
// Starting the installed helper through the elevation prompt: the Win32 half of CopyStart.h.
#include "base/ScopedWin.h"
#include "support/CopyStart.h"

// The started process, or an empty handle with the system's error as the last error: ERROR_CANCELLED
// when the player answered the prompt with "No".
ScopedHandle StartElevated(const ElevatedStart& start);
