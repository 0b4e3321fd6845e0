// The download benchmark's Windows side (bench/download.sh starts the server and runs it under Wine):
// fetches one large file through the launcher's own DownloadPatches, as an update does, and then through
// plain WinINet read loops of two read sizes, so that the cost of the 16 KB transfer chunk shows, and
// finally the cost of the progress window's updates alone.
//   bench_download_speed BASE_URL FILE_NAME LOCAL_COPY
// BASE_URL ends without "/"; LOCAL_COPY is the same file on disk, for its size and hash. Each figure is
// printed as one line "<what> <seconds> <bytes>"; the script turns them into rates and ratios.
#include <windows.h>
#include <wininet.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "launcher/config/TextConversion.h"
#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/update/PatchDownload.h"
#include "launcher/update/PatchHash.h"
#include "launcher/update/PatchList.h"
#include "launcher/update/PatchProgressDialog.h"

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct InternetCloser {
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;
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
    FileHandle file(raw);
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

bool TimeDownloadPatches(const std::string& baseUrl, const std::string& name, uint32_t size, uint32_t hash) {
    PatchList list;
    list.baseUrl = baseUrl + "/";
    PatchEntry entry;
    entry.op = OpPatch;
    entry.name = name;
    entry.size = static_cast<int32_t>(size);
    entry.hash = hash;
    list.entries.push_back(entry);

    std::wstring folder = NewWorkFolder();
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(folder.c_str());
    double start = Now();
    int result = DownloadPatches(list);
    double seconds = Now() - start;
    SetCurrentDirectoryW(previous);
    RemoveWorkFolder(folder);

    if (result != 0) {
        std::printf("DownloadPatches failed with %d\n", result);
        return false;
    }
    std::printf("DownloadPatches %.3f %u\n", seconds, size);
    // Nothing before it in this program holds much memory, so the peak is the download's.
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        std::printf("peak working set after DownloadPatches: %.1f MB\n", memory.PeakWorkingSetSize / 1048576.0);
    return true;
}

// A plain read loop with the download's request options; the bytes are only counted.
void TimeReadLoop(const std::string& url, DWORD readSize) {
    InternetHandle session(InternetOpenA("qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    std::vector<char> buffer(readSize);
    double start = Now();
    InternetHandle file(InternetOpenUrlA(session.get(), url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!file) {
        std::printf("WinINet read loop could not open %s\n", url.c_str());
        return;
    }
    uint64_t total = 0;
    DWORD got = 0;
    while (InternetReadFile(file.get(), buffer.data(), readSize, &got) && got > 0) total += got;
    double seconds = Now() - start;
    std::printf("WinINet-%uKB-reads %.3f %llu\n", static_cast<unsigned>(readSize / 1024), seconds,
                static_cast<unsigned long long>(total));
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_download_speed BASE_URL FILE_NAME LOCAL_COPY\n");
        return 2;
    }
    const std::string baseUrl = ToNarrow(argv[1]);
    const std::string name = ToNarrow(argv[2]);
    uint32_t size = 0;
    uint32_t hash = 0;
    if (!MeasureLocalFile(argv[3], size, hash)) {
        std::fprintf(stderr, "bench_download_speed: cannot read the local copy\n");
        return 1;
    }
    bool downloaded = TimeDownloadPatches(baseUrl, name, size, hash);
    TimeReadLoop(baseUrl + "/" + name, 16 * 1024);
    TimeReadLoop(baseUrl + "/" + name, 256 * 1024);
    TimeProgressUpdates(size);
    std::fflush(stdout);
    return downloaded ? 0 : 1;
}
