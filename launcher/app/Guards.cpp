// The UI and game guards: named mutexes that only mark, by existing, that some launcher shows its menu or
// follows a game. Nobody waits on them or owns them.
#include "launcher/app/Guards.h"

#include <windows.h>

#include "launcher/app/LauncherApp.h"

namespace {

constexpr char kUiGuardName[] = "QV_RTS_LAUNCHER_UI_MUTEX";
constexpr char kGameGuardName[] = "QV_RTS_LAUNCHER_GAME_MUTEX";

// Creating and testing is one system call, so two launchers starting together cannot both see it as new.
// A failed creation reports no already-exists error and so counts as new: the launcher goes on unguarded.
bool Acquire(const char* name, void*& slot) {
    HANDLE handle = CreateMutexA(nullptr, FALSE, name);
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    slot = handle;
    return !existed;
}

void Release(void*& slot) {
    if (slot != nullptr) CloseHandle(slot);
    slot = nullptr;
}

}  // namespace

bool AcquireUiGuard() {
    return Acquire(kUiGuardName, TheApp().uiMutex);
}

bool AcquireGameGuard() {
    return Acquire(kGameGuardName, TheApp().gameMutex);
}

// Only a missing object means no guard; any other failure (access denied, say) means someone holds it.
bool IsGameGuardPresent() {
    HANDLE handle = OpenMutexA(READ_CONTROL, FALSE, kGameGuardName);
    if (handle != nullptr) {
        CloseHandle(handle);
        return true;
    }
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

void ReleaseUiGuard() {
    Release(TheApp().uiMutex);
}

void ReleaseGameGuard() {
    Release(TheApp().gameMutex);
}
