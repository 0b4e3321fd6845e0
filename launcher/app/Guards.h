#pragma once
// Named mutexes used only as markers between launcher processes of one session.

bool AcquireUiGuard();    // true when the guard is new; the handle is kept in TheApp().uiMutex
bool AcquireGameGuard();  // true when the guard is new; the handle is kept in TheApp().gameMutex
bool IsGameGuardPresent();
void ReleaseUiGuard();
void ReleaseGameGuard();
