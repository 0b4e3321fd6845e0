#pragma once
// The launcher's state machine: the table of run-state handlers, built from the handlers that the launch,
// menu and update folders export, and the two small handlers of its own (Windows).
#include "launcher/app/RunStateLoop.h"

void RunStates(RunState first);  // loop, then the relaunch with "-ui" after an update run
RunState MenuState();
RunState UninstallState();
