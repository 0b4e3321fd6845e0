#pragma once
// What the fake game recorded: one entry when a copy starts and one when it ends, in the order written.
#include <windows.h>

#include <string>
#include <vector>

struct GameRecord {
    bool isStart = false;  // a start, else an end
    int generation = 0;    // 0 for the game the launcher started, 1 for its successor, ...
    DWORD processId = 0;
    long long counter = 0;     // performance counter when it started or ended
    std::wstring commandLine;  // starts only: the whole command line
    std::wstring folder;       // starts only: the current folder
    int exitCode = 0;          // ends only
};

class GameLog {
public:
    explicit GameLog(std::wstring path) : path_(std::move(path)) {}
    const std::wstring& Path() const { return path_; }

    std::vector<GameRecord> Read() const;
    std::vector<GameRecord> Starts() const;
    std::vector<GameRecord> Ends() const;
    // Waits (up to the limit) until that many copies have ended; true when they have.
    bool WaitForEnds(size_t count, DWORD limitMs) const;

private:
    std::wstring path_;
};

// When the command line starts with the program (quoted or not, letter case aside) and one blank: true,
// and what follows that blank.
bool ArgumentsAfterProgram(const std::wstring& commandLine, const std::wstring& program, std::wstring& arguments);
