// Applies one patch with patchw32.dll as the launcher calls it, and prints how long the call took and the
// peak working set of this process. bench/large_patch.sh runs it under Wine on files of growing size; it
// prints figures and judges nothing.
//   bench_patch_apply.exe PATCHW32_DLL PATCH_FILE TARGET_FOLDER
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

using Callback = void*(__stdcall*)(unsigned long, void*);
using ApplyFunction = int(__stdcall*)(const char*, Callback, int);

char g_yes[] = "";

void* __stdcall Listen(unsigned long id, void* argument) {
    if (id == 4 && argument) std::fprintf(stderr, "patchw32: %s\n", static_cast<const char*>(argument));
    return g_yes;
}

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return double(counters.PeakWorkingSetSize) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_patch_apply PATCHW32_DLL PATCH_FILE TARGET_FOLDER\n", stderr);
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    const auto apply =
        library ? reinterpret_cast<ApplyFunction>(reinterpret_cast<void*>(GetProcAddress(library, "RTPatchApply32@12")))
                : nullptr;
    if (!apply) {
        std::fprintf(stderr, "bench_patch_apply: %s: no patch library\n", argv[1]);
        return 1;
    }
    const double before = PeakMegabytes();
    const std::string command = "\"" + std::string(argv[2]) + "\" " + argv[3];
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const int status = apply(command.c_str(), Listen, 1);
    QueryPerformanceCounter(&end);
    std::printf("status %d seconds %.2f peak_mb_before %.1f peak_mb %.1f\n", status,
                double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart), before, PeakMegabytes());
    FreeLibrary(library);
    return status == 0 ? 0 : 1;
}
