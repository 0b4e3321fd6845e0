#pragma once
// The kernel guard a running game (or a launcher that follows one) holds, held by the test process instead.
#include <windows.h>

// The guard's name is fixed by the games that share it.
inline constexpr char kGameGuardName[] = "QV_RTS_LAUNCHER_GAME_MUTEX";

class HeldGameGuard {
public:
    HeldGameGuard() : handle_(CreateMutexA(nullptr, FALSE, kGameGuardName)) {}
    HeldGameGuard(const HeldGameGuard&) = delete;
    HeldGameGuard& operator=(const HeldGameGuard&) = delete;
    ~HeldGameGuard() { Release(); }

    bool Held() const { return handle_ != nullptr; }
    void Release() {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};
