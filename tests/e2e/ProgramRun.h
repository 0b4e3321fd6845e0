#pragma once
// Starts a real program, watches it from outside and waits for its end: every message box it shows is
// recorded in order and answered with OK, so no box can block a scenario; a program that does not end
// within the time limit is killed. A scenario may look at the running program between polls.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SeenBox {
    std::wstring caption;
    std::wstring text;  // the message, from the box's static control 0xFFFF
};

struct ProgramStart {
    std::wstring program;        // full path; quoted on the command line
    std::wstring arguments;      // appended after one blank when not empty
    std::wstring currentFolder;  // empty: this process's current folder
    // Environment variables set or replaced for the program only (name, value).
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    DWORD timeLimitMs = 30000;
    // A primary token to start the program with, as the user it stands for; null: this process's own.
    HANDLE userToken = nullptr;
    // Called about every 20 ms while the program runs, with its process id; returning false ends the
    // program at once (the scenario has seen what it came for).
    std::function<bool(DWORD processId)> whileRunning;
};

struct ProgramOutcome {
    bool started = false;
    unsigned long startError = 0;  // GetLastError of a failed start
    bool timedOut = false;         // killed at the time limit
    bool stopped = false;          // ended by the scenario's look at it
    int exitCode = 0;
    long long startCounter = 0;  // performance counter just before the start
    long long endCounter = 0;    // performance counter when its end was seen
    std::vector<SeenBox> boxes;
};

// Answers the message boxes while a program runs. Poll is called about every 20 ms with the started
// program's id and adds that program's newly seen boxes to boxes, in order.
class BoxResponder {
public:
    virtual ~BoxResponder() = default;
    virtual void Poll(DWORD processId, std::vector<SeenBox>& boxes) = 0;
};

// Every box of the started program is answered with OK.
ProgramOutcome RunProgram(const ProgramStart& start);
// The responder answers the boxes (it may answer those of other processes too).
ProgramOutcome RunProgram(const ProgramStart& start, BoxResponder& responder);

// The command line that RunProgram builds: the quoted program, then the arguments.
std::wstring CommandLineOf(const ProgramStart& start);
