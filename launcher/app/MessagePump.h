#pragma once
// The pump that long waits on the window thread use, so that the launcher's windows keep painting.

void PumpMessages();  // dispatch every queued message of the thread, without waiting
