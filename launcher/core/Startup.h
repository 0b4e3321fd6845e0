#pragma once
// Start-up of the launcher: the system check, the working folder, the base-game check, the dialog class,
// the replay folder and the dispatch to the run states.
#include <windows.h>
#include <string>

#include "launcher/resources/ResourceIds.h"

// The class the menu dialog is created with; RegisterDialogClass registers it.
inline constexpr wchar_t kMenuDialogClass[] = L"" IVL3_MENU_CLASS;

bool IsSupportedOs();
// The rule behind IsSupportedOs: NT family from 5.1 on, and platforms this launcher does not know.
bool IsSupportedVersion(DWORD platformId, DWORD major, DWORD minor);
int RunLauncher(HINSTANCE instance);  // 0, or -1 after a start-up failure
bool VerifyBaseGame();                // shows the message itself
void RegisterDialogClass();           // kMenuDialogClass
void CreateReplayFolder();
void CreateMarkerWindow(const char* suffix);
bool FileExistsIn(const std::wstring& folder, const std::wstring& name);
