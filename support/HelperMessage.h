#pragma once
// What the update helper tells the player when it cannot hand the update over. The helper has no string
// files of its own, so its few texts are here, in the three languages the game ships in; any other
// language gets the English text. Platform-free.
#include <string>

enum class HelperMessage {
    ElevationFailed,  // the elevated helper could not be started, for a reason other than the player's "No"
    RequestRefused,   // the helper was asked for more than an update
    InstallationUnprotected,  // someone other than the administrators can change the installation
};

// The caption of every message of the helper.
std::wstring HelperMessageCaption(const std::wstring& language);

// language: the game's language name ("english", "german", "french"), in any case.
std::wstring HelperMessageText(HelperMessage message, const std::wstring& language);

// Shows the message in a box without owner and waits for the player to close it (Windows only); details,
// when given, follow the text after a blank line.
void ShowHelperMessage(HelperMessage message, const std::wstring& details = L"");
