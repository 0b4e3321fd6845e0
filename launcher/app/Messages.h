#pragma once
// Message boxes without owner window whose texts are string labels.
#include <windows.h>
#include <string>

// Text and caption resolved through the string manager; returns what MessageBoxW returns.
int ShowLabelMessage(const char* textLabel, const char* captionLabel, UINT buttons = MB_OK);
int ShowTextMessage(const std::wstring& text, const std::wstring& caption, UINT buttons = MB_OK);
