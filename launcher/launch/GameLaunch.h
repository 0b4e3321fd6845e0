#pragma once
// The game launch sequence and its fixed names.

inline constexpr wchar_t kGameWindowClass[] = L"C6B19E24-83AF-4D70-9E5B-12F7A4D0C389";
inline constexpr char kCloseSplashEventName[] = "LauncherCloseSplashscreen";
inline constexpr wchar_t kProcessAnnouncementMessage[] = L"IVL3ProcessHandleNotification";
inline constexpr unsigned long RequestUpdateExitCode = 123456789;
inline constexpr unsigned long kGracePeriodMs = 20000;
inline constexpr unsigned long kFollowSliceMs = 50;

int LaunchGameState();
