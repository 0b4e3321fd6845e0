#pragma once
// What the two update windows share: the caption, the small icon and how they come up (Windows).
#include <windows.h>

// The caption "Launcher:Caption", the launcher's icon as the small icon, and, when textLabel is given, the
// text of that label in control textId.
class StringManager;

void SetUpdateWindowLook(HWND window, StringManager& texts, const char* textLabel, int textId);
// Shown normally, brought to the foreground, and painted once.
void ShowUpdateWindow(HWND window);
