// PatchHash throughput over a file-sized buffer, against reading the same bytes from memory (summing
// them) in the same run. Prints figures; asserts nothing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "launcher/update/list/PatchHash.h"

namespace {

constexpr size_t kBytes = 64 * 1024 * 1024;
constexpr int kRounds = 5;

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The best of several rounds, in MB/s; result keeps the work from being optimised away.
template <typename Work>
double BestRate(Work work, uint64_t& result) {
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        result += work();
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        const double rate = kBytes / (1024.0 * 1024.0) / seconds;
        if (rate > best) best = rate;
    }
    return best;
}

}  // namespace

int main() {
    std::vector<uint8_t> bytes(kBytes);
    for (size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);

    uint64_t result = 0;
    const double sumRate = BestRate(
        [&] {
            uint64_t sum = 0;
            for (uint8_t b : bytes) sum += b;
            return sum;
        },
        result);
    const double hashRate = BestRate([&] { return uint64_t{PatchFileHash(bytes.data(), bytes.size())}; }, result);

    std::printf("patch_hash: %zu MB in blocks of %zu bytes, best of %d rounds\n", kBytes / (1024 * 1024),
                kPatchHashBlock, kRounds);
    std::printf("  reading (sum of bytes): %8.1f MB/s\n", sumRate);
    std::printf("  PatchFileHash:          %8.1f MB/s (%.2f of reading)\n", hashRate, hashRate / sumRate);
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(result));
    return 0;
}
