#pragma once
// The readable start of a replay file: the texts the replay browser shows, and the game version that
// recorded it (Windows).
#include <windows.h>

#include <string>

// Writes creation times in local time as the user's short date, one blank and the user's time. The
// locale's date and time pictures are looked up once, when the writer is made, so that a listing of many
// files does not look them up again for each.
class FileTimeWriter {
public:
    FileTimeWriter();
    std::wstring Text(const FILETIME& created) const;

private:
    std::wstring datePicture_;
    std::wstring timePicture_;
};

class ReplayHeader {
public:
    // path may be wrapped in double quotes, as it comes from the command line. True when the file is a
    // replay; then the fields and version are set. On false the fields may hold partial values and
    // version is unchanged.
    bool Read(const std::wstring& path, std::wstring& version);
    // The same for a file the browser found in a folder listing: the path is plain, and the creation time
    // comes from the listing, so the file is only opened, read once and closed.
    bool ReadListed(const std::wstring& path, const FILETIME& created, const FileTimeWriter& dates,
                    std::wstring& version);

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
