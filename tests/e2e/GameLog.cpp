// Reading the fake game's log: tab-separated UTF-8 lines.
#include "tests/e2e/GameLog.h"

#include "launcher/platform/Utf8.h"
#include "tests/support/FileTree.h"
#include "tests/support/TimeLimit.h"

namespace {

// Splits at every tab and keeps empty fields, so "end\t0\t42\t99\t7" gives five fields, a line
// without tabs gives one, and a trailing tab adds an empty last field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// A line still being written (no line feed yet) or of another shape is left out.
bool ParseLine(const std::string& line, GameRecord& record) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 4) return false;
    record.isStart = fields[0] == "start";
    if (!record.isStart && fields[0] != "end") return false;
    // Only exact counts pass: six fields for a start (kind, generation, process id, counter,
    // command line, folder), five for an end (exit code last).
    if (fields.size() != (record.isStart ? 6u : 5u)) return false;
    record.generation = std::stoi(fields[1]);
    record.processId = static_cast<DWORD>(std::stoul(fields[2]));
    record.counter = std::stoll(fields[3]);
    if (record.isStart) {
        record.commandLine = Utf8ToUtf16(fields[4]);
        record.folder = Utf8ToUtf16(fields[5]);
    } else {
        record.exitCode = static_cast<int>(std::stoll(fields[4]));
    }
    return true;
}

}  // namespace

std::vector<GameRecord> GameLog::Read() const {
    std::string bytes;
    std::vector<GameRecord> records;
    if (!ReadBytes(path_, bytes)) return records;
    size_t from = 0;
    // Only text up to the last line feed is parsed, so a final line still being written is never
    // handed to ParseLine.
    for (size_t end = bytes.find('\n'); end != std::string::npos; from = end + 1, end = bytes.find('\n', from)) {
        GameRecord record;
        if (ParseLine(bytes.substr(from, end - from), record)) records.push_back(record);
    }
    return records;
}

// Each call reads the whole file again, so two calls can see different records while a game is
// still writing.
std::vector<GameRecord> GameLog::Starts() const {
    std::vector<GameRecord> starts;
    for (const GameRecord& record : Read())
        if (record.isStart) starts.push_back(record);
    return starts;
}

std::vector<GameRecord> GameLog::Ends() const {
    std::vector<GameRecord> ends;
    for (const GameRecord& record : Read())
        if (!record.isStart) ends.push_back(record);
    return ends;
}

// Checks at once, then every 50 ms; a count of 0 returns true on the first check.
bool GameLog::WaitForEnds(size_t count, DWORD limitMs) const {
    const ULONGLONG deadline = GetTickCount64() + ScaledLimit(limitMs);
    for (;;) {
        if (Ends().size() >= count) return true;
        if (GetTickCount64() > deadline) return false;
        Sleep(50);
    }
}

// Tries the quoted form before the bare one, comparing exactly that prefix's length ordinally and
// ignoring case: program C:\G\ivl3game.exe and command line "\"c:\g\IVL3GAME.exe\" -win" give
// "-win".
bool ArgumentsAfterProgram(const std::wstring& commandLine, const std::wstring& program, std::wstring& arguments) {
    for (const std::wstring& first : {L"\"" + program + L"\" ", program + L" "}) {
        if (commandLine.size() < first.size()) continue;
        if (CompareStringOrdinal(commandLine.c_str(), static_cast<int>(first.size()), first.c_str(),
                                 static_cast<int>(first.size()), TRUE) != CSTR_EQUAL)
            continue;
        arguments = commandLine.substr(first.size());
        return true;
    }
    return false;
}
