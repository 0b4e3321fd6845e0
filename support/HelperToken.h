#pragma once
// What the update helper's access token says about elevation, read from the system.
#include <windows.h>

#include <string>

#include "support/CopyStart.h"

// The facts of the token together with the system's major version. A token that does not answer
// (Windows XP) reads as not knowing its elevation.
TokenFacts ReadTokenFacts(HANDLE token);

// The user the token stands for, as a SID in text form ("S-1-5-21-..."); empty when it cannot be read.
std::wstring TokenUserSidText(HANDLE token);
