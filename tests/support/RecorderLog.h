#pragma once
// The log of the recording program (tests/doubles/recorder.exe): each start appends one UTF-8 line, its
// command line, a tab and its current folder, to the file named like the program plus ".log". The
// recorder runs on its own, so tests wait for its lines.
#include <windows.h>

#include <string>
#include <vector>

// The log of a recorder placed at that path.
std::wstring RecorderLogOf(const std::wstring& program);

// The complete lines (each ended by a line feed, given without it) of the log now; none without a log.
std::vector<std::string> LogLines(const std::wstring& logPath);

// The complete lines once there are at least count of them, or what there is when the limit is over.
std::vector<std::string> WaitForLogLines(const std::wstring& logPath, size_t count, DWORD limitMs = 20000);
