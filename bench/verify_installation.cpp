// -verify's check of an installation against its manifest (the launcher's own FindDamagedFiles) against
// the floor of reading and hashing the same files with one buffer, in the same run, with the peak working
// set of each. Prints figures; asserts nothing.
//   bench_verify_installation.exe [FILES [MEGABYTES]]   (default 2000 files, 2048 MB in all)
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "bench/Median.h"
#include "launcher/update/repair/InstallationRepair.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/Sha256.h"

namespace {

// Each of the two measurements runs this many times, and the median of the three timings is
// printed.
constexpr int kRounds = 3;
constexpr DWORD kBuffer = 1 << 20;

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// Files of game-like bytes below root, listed in the manifest with their real hashes.
bool MakeInstallation(const std::wstring& root, int count, uint64_t total, VersionManifest& manifest) {
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\Data").c_str(), nullptr);
    // Integer division drops the remainder. For example, 2048 MB over 2000 files gives 2147483648
    // / 2000 = 1073741 bytes per file, so the files total slightly less than the requested size.
    const size_t size = size_t(total / uint64_t(count));
    std::vector<uint8_t> bytes(size);
    for (int i = 0; i < count; ++i) {
        // A linear congruential sequence seeded from the file's index fills the buffer, so each
        // file gets bytes that differ by index. Each byte is the top 8 bits of the state after one
        // step.
        uint32_t state = uint32_t(i) * 2654435761u + 1;
        for (size_t at = 0; at < size; ++at) {
            state = state * 1664525u + 1013904223u;
            bytes[at] = uint8_t(state >> 24);
        }
        const std::string path = "Data\\file" + std::to_string(i) + ".big";
        ScopedHandle file(CreateFileW((root + L"\\" + std::wstring(path.begin(), path.end())).c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !WriteFile(file.get(), bytes.data(), DWORD(size), &written, nullptr) || written != size)
            return false;
        // The listed hash comes from the same buffer that was just written, so an undamaged
        // installation matches its manifest exactly.
        manifest.files.push_back({path, size, Sha256Hex(bytes.data(), size), ""});
    }
    return true;
}

// The floor: each file opened, read through one buffer and hashed.
bool ReadAndHash(const std::wstring& root, const VersionManifest& manifest) {
    std::vector<uint8_t> buffer(kBuffer);
    bool same = true;
    for (const ManifestFile& listed : manifest.files) {
        ScopedHandle file(CreateFileW(InstalledPath(root, listed).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        Sha256 sha;
        DWORD read = 0;
        // Reading stops at the end of the file (read is 0) or on a failed read. A file that could
        // not be opened hashes as empty, which makes that entry a mismatch.
        while (file && ReadFile(file.get(), buffer.data(), kBuffer, &read, nullptr) && read > 0)
            sha.Update(buffer.data(), read);
        // Once a mismatch is found, later comparisons are skipped, but every file is still opened
        // and read. This keeps the floor's timing the same either way.
        same = same && DigestHex(sha.Finish()) == listed.sha256;
    }
    return same;
}

void RemoveInstallation(const std::wstring& root, const VersionManifest& manifest) {
    for (const ManifestFile& file : manifest.files) DeleteFileW(InstalledPath(root, file).c_str());
    RemoveDirectoryW((root + L"\\Data").c_str());
    RemoveDirectoryW(root.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0, which the check below rejects with exit code 2.
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048;
    if (count <= 0 || megabytes == 0) return 2;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"ivl3-bench-verify";
    VersionManifest manifest;
    // Shifting by 20 turns megabytes into bytes. For example, 2048 << 20 = 2147483648.
    if (!MakeInstallation(root, count, megabytes << 20, manifest)) {
        std::printf("verify_installation: the files could not be written\n");
        // Only files already pushed to the manifest are deleted here, and each file is pushed only
        // after it was fully written.
        RemoveInstallation(root, manifest);
        return 1;
    }

    std::vector<double> floor;
    std::vector<double> verify;
    size_t floorPeak = 0;
    size_t verifyPeak = 0;
    bool allFine = true;
    ReadAndHash(root, manifest);  // both measured with the files in the system cache
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        // The floor is called before allFine is tested, so it runs and is timed in every round,
        // even after a mismatch.
        allFine = ReadAndHash(root, manifest) && allFine;
        floor.push_back(Seconds(std::chrono::steady_clock::now() - start));
        // The peak working set is a high-water mark for the whole process and never falls. So
        // verifyPeak is at least floorPeak, and from the second round on, floorPeak already
        // includes the previous check's peak.
        floorPeak = PeakWorkingSet();
        std::vector<size_t> damaged;
        start = std::chrono::steady_clock::now();
        FindDamagedFiles(root, manifest, nullptr, damaged);
        verify.push_back(Seconds(std::chrono::steady_clock::now() - start));
        verifyPeak = PeakWorkingSet();
        // The round passes only when the check reports no damaged files.
        allFine = allFine && damaged.empty();
    }
    RemoveInstallation(root, manifest);

    const double floorSeconds = Median(floor);
    const double verifySeconds = Median(verify);
    std::printf("verify_installation: %d files, %llu MB in all, median of %d rounds%s\n", count,
                static_cast<unsigned long long>(megabytes), kRounds, allFine ? "" : " (MISMATCH)");
    // The rates divide the requested megabytes by the median time, not the bytes actually written.
    std::printf("  read + SHA-256 (floor): %7.2f s  %8.1f MB/s\n", floorSeconds, double(megabytes) / floorSeconds);
    std::printf("  FindDamagedFiles:       %7.2f s  %8.1f MB/s  (%.2fx the floor)\n", verifySeconds,
                double(megabytes) / verifySeconds, verifySeconds / floorSeconds);
    std::printf("  peak working set: %.1f MB after the floor, %.1f MB after the check\n", floorPeak / 1048576.0,
                verifyPeak / 1048576.0);
    return 0;
}
