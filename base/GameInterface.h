#pragma once
// The names a game program and the launchers share; the launcher, the demo game, the test doubles and the
// tests all take them from here. Platform-free: plain constants.

// The class of the game's main window: a launcher that finds a game already followed brings it forward.
inline constexpr wchar_t kGameWindowClass[] = L"C6B19E24-83AF-4D70-9E5B-12F7A4D0C389";
// The event the game signals once it has loaded: the launcher then takes its splash window down.
inline constexpr wchar_t kCloseSplashEventName[] = L"LauncherCloseSplashscreen";
// The registered message that announces the process a launcher is to follow from now on.
inline constexpr wchar_t kProcessAnnouncementMessage[] = L"IVL3ProcessHandleNotification";
// The game's exit code that asks the launcher for an update check.
inline constexpr unsigned long RequestUpdateExitCode = 123456789;
