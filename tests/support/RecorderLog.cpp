/*
 * Reads the recorder's log and splits it into complete lines, polling until enough lines exist or
 * the scaled time limit passes.
 */
#include "tests/support/RecorderLog.h"

#include "tests/support/FileTree.h"
#include "tests/support/TimeLimit.h"

std::wstring RecorderLogOf(const std::wstring& program) {
    return program + L".log";
}

std::vector<std::string> LogLines(const std::wstring& logPath) {
    std::vector<std::string> lines;
    const std::string text = ReadFileBytes(logPath).value_or(std::string());
    // A last line without a line feed may still be being written and is left out; e.g. "a\nb"
    // gives only "a".
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> WaitForLogLines(const std::wstring& logPath, size_t count, DWORD limitMs) {
    const ULONGLONG deadline = GetTickCount64() + ScaledLimit(limitMs);
    for (;;) {
        std::vector<std::string> lines = LogLines(logPath);
        if (lines.size() >= count || GetTickCount64() > deadline) return lines;
        Sleep(20);
    }
}
