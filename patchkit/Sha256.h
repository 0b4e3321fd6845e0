#pragma once
// SHA-256 (FIPS 180-4), written from the published algorithm. Platform-free; on x86 processors with the
// SHA extensions the block function uses them, otherwise the portable rounds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void Update(const uint8_t* data, size_t length);
    Sha256Digest Finish();

private:
    void Blocks(const uint8_t* data, size_t count);

    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingLength_ = 0;
    uint64_t totalLength_ = 0;
};

Sha256Digest Sha256Of(const uint8_t* data, size_t length);
// A digest as 64 lower-case hexadecimal digits, as patch lists write it.
std::string DigestHex(const Sha256Digest& digest);
// The digest of the bytes, written as DigestHex writes it.
std::string Sha256Hex(const uint8_t* data, size_t length);

// Only the portable rounds, so tests can hold the fast path against them.
Sha256Digest Sha256OfPortable(const uint8_t* data, size_t length);
