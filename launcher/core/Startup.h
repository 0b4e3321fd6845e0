#pragma once
// Start-up of the launcher: the system check, the working folder, the base-game check, the dialog class,
// the replay folder and the dispatch to the run states.
#include <windows.h>
#include <string>

bool IsSupportedOs();
// The rule behind IsSupportedOs: NT family from 5.1 on, and platforms this launcher does not know.
bool IsSupportedVersion(DWORD platformId, DWORD major, DWORD minor);
int RunLauncher(HINSTANCE instance);  // 0, or -1 after a start-up failure
bool VerifyBaseGame();                // shows the message itself
void RegisterDialogClass();           // "RTS_GAME_LAUNCHER"
void CreateReplayFolder();
void CreateMarkerWindow(const char* suffix);
bool FileExistsIn(const std::wstring& folder, const std::wstring& name);
