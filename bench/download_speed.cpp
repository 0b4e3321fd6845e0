// The download benchmark's Windows side (bench/download.sh starts the server and runs it under Wine):
// fetches one large file through the launcher's own DownloadPatches, as an update does, and through plain
// WinINet read loops: 16 KB reads that only count the bytes, the same writing a file and hashing it (the
// floor of a checked download), and 256 KB reads, so that the cost of the 16 KB transfer chunk shows; and
// finally the cost of the progress window's updates alone. The first three are timed ROUNDS times in turns
// (default 3) and printed as medians.
//   bench_download_speed BASE_URL FILE_NAME LOCAL_COPY [ROUNDS [DROPPING_BASE STEADY_BASE STALLING_BASE]]
// BASE_URL ends without "/"; LOCAL_COPY is the same file on disk, for its size and hash. DROPPING_BASE is
// a server that drops the connection every so many bytes, STEADY_BASE the same server without drops,
// STALLING_BASE one that stalls half-way once: DownloadPatches is timed through each once more, and the
// script reads the servers' logs. Each figure is printed as one line "<what> <seconds> <bytes>"; the
// script turns them into rates and ratios.
#include <windows.h>
#include <wininet.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "bench/Median.h"
#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchList.h"
#include "launcher/update/progress/PatchProgressDialog.h"

namespace {

struct InternetCloser {
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

double Now() {
    LARGE_INTEGER frequency = {};
    LARGE_INTEGER counter = {};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Size and PatchHash of the local copy, hashed in the same blocks as the download does.
bool MeasureLocalFile(const std::wstring& path, uint32_t& size, uint32_t& hash) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    std::vector<uint8_t> block(kPatchHashBlock);
    size = 0;
    hash = 0;
    DWORD read = 0;
    while (ReadFile(raw, block.data(), static_cast<DWORD>(block.size()), &read, nullptr) && read > 0) {
        hash = PatchHash(block.data(), read, hash);
        size += read;
    }
    return true;
}

// A fresh folder for the stored file, which is removed again afterwards.
std::wstring NewWorkFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"ivl3-download-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void RemoveWorkFolder(const std::wstring& folder) {
    DeleteFileW((folder + L"\\patches\\00000000.dat").c_str());
    RemoveDirectoryW((folder + L"\\patches").c_str());
    RemoveDirectoryW(folder.c_str());
}

// The download runs as in an installation without the publisher's key (the unsigned mode): an installation
// folder that exists and holds no key file. Without one the launcher stays in signed mode and refuses the
// unsigned bench file. The bench's Wine prefix is its own, so the value is left in place.
bool PrepareUnsignedInstallation() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ivl3-download-bench-installation";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW((folder + L"\\publisher.key").c_str());
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMainKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG written = RegSetValueExW(raw, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                        static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(raw);
    return written == ERROR_SUCCESS;
}

// Seconds for one DownloadPatches of the file; negative when it failed.
double TimeDownloadPatches(const std::string& baseUrl, const std::string& name, uint32_t size, uint32_t hash) {
    PatchList list;
    list.baseUrl = baseUrl + "/";
    PatchEntry entry;
    entry.op = OpPatch;
    entry.name = name;
    entry.size = static_cast<int32_t>(size);
    entry.hash = hash;
    list.entries.push_back(entry);

    std::wstring folder = NewWorkFolder();
    // An unsigned installation in the work folder: the files are stored in its "patches".
    UpdateContext context;
    context.installation = folder;
    context.storedFiles = folder + L"\\patches";
    context.key = std::make_shared<PublisherKey>();
    double start = Now();
    int result = DownloadPatches(context, list);
    double seconds = Now() - start;
    RemoveWorkFolder(folder);

    if (result != 0) {
        std::printf("DownloadPatches failed with %d\n", result);
        return -1;
    }
    return seconds;
}

// A plain read loop with the download's request options; the bytes are only counted. Seconds, or negative
// when the file could not be opened.
double TimeReadLoop(const std::string& url, DWORD readSize) {
    InternetHandle session(InternetOpenA("qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    std::vector<char> buffer(readSize);
    double start = Now();
    InternetHandle file(InternetOpenUrlA(session.get(), url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!file) {
        std::printf("WinINet read loop could not open %s\n", url.c_str());
        return -1;
    }
    uint64_t total = 0;
    DWORD got = 0;
    while (InternetReadFile(file.get(), buffer.data(), readSize, &got) && got > 0) total += got;
    return Now() - start;
}

// One line "<what> <seconds> <bytes>" for the script; nothing when the figure is missing.
void PrintFigure(const char* what, double seconds, uint32_t bytes) {
    if (seconds >= 0) std::printf("%s %.3f %u\n", what, seconds, bytes);
}

// The same loop doing the work no download can leave out: each chunk written to a file and hashed in the
// blocks of the list's hash. The floor of a checked download.
double TimeReadWriteHashLoop(const std::string& url) {
    InternetHandle session(InternetOpenA("qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    std::vector<uint8_t> buffer(kPatchHashBlock);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"ivl3-download-floor-" + std::to_wstring(GetCurrentProcessId());
    double start = Now();
    InternetHandle source(InternetOpenUrlA(session.get(), url.c_str(), nullptr, 0,
                                           INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    ScopedHandle target(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source || !target) {
        std::printf("WinINet write-and-hash loop could not open %s\n", url.c_str());
        return -1;
    }
    uint64_t total = 0;
    uint32_t hash = 0;
    DWORD got = 0;
    DWORD put = 0;
    while (InternetReadFile(source.get(), buffer.data(), kPatchHashBlock, &got) && got > 0) {
        if (!WriteFile(target.get(), buffer.data(), got, &put, nullptr) || put != got) break;
        hash = PatchHash(buffer.data(), got, hash);
        total += got;
    }
    target.reset();
    double seconds = Now() - start;
    DeleteFileW(path.c_str());
    if (hash == 0) std::printf("(hash %08x)\n", hash);  // keeps the hashing from being left out
    return seconds;
}

// The cost of the progress window's updates alone, without any transfer: the byte counters redrawn and a
// message pump, as the download does at most every 15 ms. Printed as the time of 500 updates, with the
// bytes they would stand for if they came after every 16 KB chunk, so its share shows what updating after
// every chunk would cost.
void TimeProgressUpdates(uint32_t size) {
    PatchProgressDialog dialog;
    if (!dialog.Create()) {
        std::printf("the progress window could not be created\n");
        return;
    }
    dialog.SetFile(1, 1, "download-bench.bin");
    constexpr uint32_t kUpdates = 500;
    const uint32_t step = size / kUpdates > 0 ? size / kUpdates : 1;
    double start = Now();
    for (uint32_t i = 1; i <= kUpdates; ++i) {
        dialog.SetBytes(i * step, size);
        PumpMessages();
    }
    double seconds = Now() - start;
    std::printf("ProgressUpdates-500 %.3f %u\n", seconds, static_cast<unsigned>(kUpdates * kPatchHashBlock));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5 && argc != 8) {
        std::fprintf(stderr,
                     "usage: bench_download_speed BASE_URL FILE_NAME LOCAL_COPY [ROUNDS [DROPPING_BASE "
                     "STEADY_BASE STALLING_BASE]]\n");
        return 2;
    }
    const std::string baseUrl = ToNarrow(argv[1]);
    const std::string name = ToNarrow(argv[2]);
    const int rounds = argc >= 5 ? std::max(1, _wtoi(argv[4])) : 3;
    uint32_t size = 0;
    uint32_t hash = 0;
    if (!MeasureLocalFile(argv[3], size, hash)) {
        std::fprintf(stderr, "bench_download_speed: cannot read the local copy\n");
        return 1;
    }
    if (!PrepareUnsignedInstallation()) {
        std::fprintf(stderr, "bench_download_speed: cannot set up the installation's registry value\n");
        return 1;
    }
    // The launcher has its windows up before any download: the first window's costs (the display
    // connection, the common controls) are paid here, outside the timings.
    PatchProgressDialog warmUp;
    warmUp.Create();
    warmUp.Destroy();

    // The download and its two floors are taken in turns, so that a slower phase of the machine weighs on
    // all three alike; each prints its median.
    const std::string url = baseUrl + "/" + name;
    std::vector<double> own, loop, floor;
    for (int round = 0; round < rounds; ++round) {
        own.push_back(TimeDownloadPatches(baseUrl, name, size, hash));
        loop.push_back(TimeReadLoop(url, 16 * 1024));
        floor.push_back(TimeReadWriteHashLoop(url));
    }
    const bool downloaded = std::count_if(own.begin(), own.end(), [](double s) { return s < 0; }) == 0;
    if (downloaded) PrintFigure("DownloadPatches", Median(own), size);
    PrintFigure("WinINet-16KB-reads", Median(loop), size);
    PrintFigure("WinINet-16KB-write-hash", Median(floor), size);
    PrintFigure("WinINet-256KB-reads", TimeReadLoop(url, 256 * 1024), size);
    // Nothing else in this program holds much memory, so the peak is the downloads'.
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        std::printf("peak working set after DownloadPatches: %.1f MB\n", memory.PeakWorkingSetSize / 1048576.0);
    TimeProgressUpdates(size);
    // The same download through servers that drop the connection or stall: the launcher continues the
    // file where it stopped each time.
    if (argc == 8) {
        PrintFigure("DownloadPatches-dropping", TimeDownloadPatches(ToNarrow(argv[5]), name, size, hash), size);
        PrintFigure("DownloadPatches-steady", TimeDownloadPatches(ToNarrow(argv[6]), name, size, hash), size);
        PrintFigure("DownloadPatches-stalling", TimeDownloadPatches(ToNarrow(argv[7]), name, size, hash), size);
    }
    std::fflush(stdout);
    return downloaded ? 0 : 1;
}
