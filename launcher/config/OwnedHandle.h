#pragma once
// The update code's name for an owned kernel handle.
#include "launcher/base/ScopedWin.h"

using OwnedHandle = ScopedHandle;
