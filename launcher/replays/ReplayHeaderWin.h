#pragma once
// The readable start of a replay file: the texts the replay browser shows, and the game version that
// recorded it (Windows).
#include <windows.h>

#include <string>

class ReplayHeader {
public:
    // path may be wrapped in double quotes, as it comes from the command line. True when the file is a
    // replay; then the fields and version are set. On false the fields may hold partial values and
    // version is unchanged.
    bool Read(const std::wstring& path, std::wstring& version);
    // The same for a file the browser found in a folder listing: the path is plain, and the creation time
    // comes from the listing, so the file is only opened, read once and closed.
    bool ReadListed(const std::wstring& path, const FILETIME& created, std::wstring& version);

    std::wstring title;
    std::wstring description;
    std::wstring mapName;
    std::wstring playerCount;  // in decimal
    std::wstring fileDate;     // FileCreationText of the file
};

// The file's creation time in local time, as the user's short date, one blank and the user's time.
// Empty when the file cannot be found.
std::wstring FileCreationText(const std::wstring& path);
// The same text for a creation time already at hand.
std::wstring FileTimeText(const FILETIME& created);

// The path without the double quotes of a command-line value: after a leading quote, the characters up to
// the next quote or the end; any other path as it is.
std::wstring UnquoteReplayPath(const std::wstring& path);
