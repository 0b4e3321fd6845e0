#pragma once
// The game launch sequence and its timing.
#include "base/GameInterface.h"
#include "launcher/app/RunStateLoop.h"

inline constexpr unsigned long kGracePeriodMs = 20000;
inline constexpr unsigned long kFollowSliceMs = 50;

RunState LaunchGameState();
