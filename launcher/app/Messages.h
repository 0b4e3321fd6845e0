#pragma once
// Message boxes without owner window whose texts are string labels.
#include <windows.h>

#include <cstddef>
#include <string>

// From here on, no box is shown: each call returns the answer that agrees to nothing (IDOK for OK alone,
// IDNO, IDCANCEL) as if the player had given it ("-quiet").
void SetQuietMessages(bool quiet);

// Text and caption resolved through the string manager; returns what MessageBoxW returns.
int ShowLabelMessage(const char* textLabel, const char* captionLabel, UINT buttons = MB_OK);
int ShowTextMessage(const std::wstring& text, const std::wstring& caption, UINT buttons = MB_OK);
// The text label's translation as a format with one text argument (the checked formatter, cut at maxChars
// when that is not 0), with OK.
int ShowLabelMessageAbout(const char* textLabel, const char* captionLabel, const std::wstring& subject,
                          size_t maxChars = 0);
