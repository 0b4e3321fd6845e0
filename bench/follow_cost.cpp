// Follow-loop cost: the processor time the launcher uses while it follows a running game, as a share of
// one core. The launcher follows a game that runs for the given time (60 s by default); the share is
// taken between a first look, once the start-up is over, and a last look just before the game ends.
//
// How the processor time is read: from Linux itself, not from GetProcessTimes. Under Wine the kernel and
// user times that GetProcessTimes reports for another process grow also while that process sleeps in a
// wait, so they overstate a waiting launcher many times. Each Windows process under Wine is one Linux
// process; its threads' /proc/<pid>/task/<tid>/schedstat files give the nanoseconds each thread has
// spent on a processor. The launcher's Linux process is found by its command line (the fixture's own
// IVL3EP1.exe path) through Wine's Z: drive. Work that the Wine server does for the launcher's calls is
// not in this figure: the server is shared by every program of the prefix.
// The floor is measured the same way on bench_minimal_launcher following the same game with nothing but
// its 50 ms waits. The aim is less than 0.3 %.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/MinimalLauncher.h"
#include "tests/e2e/Clock.h"
#include "tests/e2e/FixtureInstallation.h"

namespace {

constexpr double kSettleMs = 5000;  // the start-up and the splash are done by then
constexpr double kLookEveryMs = 1000;

// The whole content of a small file; /proc files report no size, so it is read until its end.
std::string ReadSmallFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

bool IsNumber(const wchar_t* name) {
    if (*name == L'\0') return false;
    for (; *name != L'\0'; ++name)
        if (*name < L'0' || *name > L'9') return false;
    return true;
}

// The Linux process whose command line holds the text (compared without case); empty when none.
std::wstring LinuxProcessFolder(const std::string& commandPart) {
    const std::string wanted = Lower(commandPart);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE) return {};
    std::wstring found;
    do {
        if (!IsNumber(entry.cFileName)) continue;
        const std::wstring folder = std::wstring(L"Z:\\proc\\") + entry.cFileName;
        std::string command = ReadSmallFile(folder + L"\\cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (Lower(command).find(wanted) != std::string::npos) found = folder;
    } while (found.empty() && FindNextFileW(find, &entry));
    FindClose(find);
    return found;
}

// Nanoseconds on a processor of all threads of the Linux process; negative when they cannot be read.
double ThreadsProcessorNs(const std::wstring& processFolder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((processFolder + L"\\task\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return -1;
    double total = 0;
    int threads = 0;
    do {
        if (!IsNumber(entry.cFileName)) continue;
        const std::string stat = ReadSmallFile(processFolder + L"\\task\\" + entry.cFileName + L"\\schedstat");
        if (stat.empty()) continue;  // the thread ended meanwhile
        total += std::strtod(stat.c_str(), nullptr);
        ++threads;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return threads > 0 ? total : -1;
}

// Linux command lines are UTF-8.
std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(size - 1));
    return bytes;
}

struct Look {
    long long counter = 0;
    double processorNs = -1;
};

// The share of one core that the program of start uses while its game runs; negative when its processor
// time could not be read. commandPart finds its Linux process: its program path as Wine shows it.
double FollowShare(ProgramStart start, const std::string& commandPart, int seconds) {
    start.environment.push_back({L"IVL3_GAME0_RUN_MS", std::to_wstring(seconds * 1000)});
    start.timeLimitMs = static_cast<DWORD>(seconds + 30) * 1000;
    std::wstring processFolder;
    const long long began = CounterNow();
    Look first;
    Look last;
    start.whileRunning = [&](DWORD) {
        const long long now = CounterNow();
        if (MsBetween(began, now) < kSettleMs) return true;
        if (processFolder.empty()) processFolder = LinuxProcessFolder(commandPart);
        if (processFolder.empty()) return true;
        if (last.counter != 0 && MsBetween(last.counter, now) < kLookEveryMs) return true;
        const double ns = ThreadsProcessorNs(processFolder);
        if (ns < 0) return true;  // ending: the last look stands
        last = {now, ns};
        if (first.counter == 0) first = last;
        return true;
    };
    RunProgram(start);
    if (first.counter == 0 || last.counter == first.counter) {
        std::printf("the processor time of %s could not be read from /proc (process %s)\n", commandPart.c_str(),
                    processFolder.empty() ? "not found" : "found");
        return -1;
    }
    const double wallMs = MsBetween(first.counter, last.counter);
    const double usedMs = (last.processorNs - first.processorNs) / 1e6;
    std::printf("  %s: threads used %.1f ms of processor time in %.1f s of following\n", commandPart.c_str(), usedMs,
                wallMs / 1000);
    return 100.0 * usedMs / wallMs;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(25, std::atoi(argv[1])) : 60;
    FixtureInstallation fixture;
    fixture.InstallGood();
    std::printf("follow loop (Linux schedstat of each program's Wine process):\n");
    // The fixture's launcher path as Wine shows it in the Linux command line.
    const double share = FollowShare(fixture.LauncherStart(L""), Utf8(fixture.LauncherExe()), seconds);

    // The floor: the minimal launcher follows the same game with one wait per 50 ms round and nothing else.
    ProgramStart floorStart = MinimalLauncherStart(fixture);
    floorStart.environment.push_back({L"IVL3_MINIMAL_FOLLOW", L"1"});
    const double floor = FollowShare(floorStart, Utf8(floorStart.program), seconds);
    if (share < 0 || floor < 0) return 1;
    std::printf("share of one core %.3f %% (aim: below 0.3 %%), floor %.3f %% (the minimal launcher's wait)\n", share,
                floor);
    return 0;
}
