// SHA-256 from FIPS 180-4: 64-byte blocks, big-endian words, length in bits appended.
#include "patchkit/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
// Only x86 builds compile the SHA-instruction block function; other targets use the fallback
// further down.
#define IVL3_SHA_INSTRUCTIONS 1
#endif

namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Declared ahead because the non-x86 fallback of the hardware block function calls it before its
// definition.
void Sha256PortableBlocks(uint32_t state[8], const uint8_t* data, size_t count);

#ifdef IVL3_SHA_INSTRUCTIONS
bool Sha256HardwareAvailable() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c & (1u << 9)) != 0, sse41 = (c & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    // Requires SSSE3 and SSE4.1 from leaf 1 and the SHA-extensions bit from leaf 7, the
    // instruction sets named in the block function's target attribute.
    return ssse3 && sse41 && (b & (1u << 29)) != 0;
}

// The SHA extensions keep the state as ABEF and CDGH and run two rounds per instruction; the message
// schedule is four words at a time. The 32-bit Windows stack is only 4-byte aligned, hence the realignment.
#ifdef __i386__
__attribute__((force_align_arg_pointer))
#endif
__attribute__((target("sha,sse4.1,ssse3"))) void
Sha256HardwareBlocks(uint32_t state[8], const uint8_t* data, size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    dcba = _mm_shuffle_epi32(dcba, 0xB1);  // CDAB
    hgfe = _mm_shuffle_epi32(hgfe, 0x1B);  // EFGH
    // Takes the upper halves of the shuffled registers to form ABEF; the blend below keeps CD and
    // GH, the layout the round instruction expects.
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    // The saved halves are added back after each block's 64 rounds, as the portable loop does with
    // state[0..7].
    for (; count > 0; --count, data += 64) {
        const __m128i savedAbef = abef, savedCdgh = cdgh;
        __m128i w[16];
        for (int i = 0; i < 16; ++i) {
            if (i < 4) {
                // Loads 16 message bytes and reverses each 4-byte group, giving four big-endian
                // words per register.
                w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
            } else {
                // For four words at once, msg1 adds sigma0 of the words 15 back to those 16 back,
                // and alignr supplies the words 7 back; msg2 below then adds sigma1 of the words 2
                // back.
                const __m128i part =
                    _mm_add_epi32(_mm_sha256msg1_epu32(w[i - 4], w[i - 3]), _mm_alignr_epi8(w[i - 1], w[i - 2], 4));
                w[i] = _mm_sha256msg2_epu32(part, w[i - 1]);
            }
            __m128i message =
                _mm_add_epi32(w[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * i)));
            // Each rnds2 runs two rounds on the low two words of message, so one i covers four
            // rounds and 16 iterations make 64.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // Moves the upper two round words into the low half for the second pair of rounds.
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, savedAbef);
        cdgh = _mm_add_epi32(cdgh, savedCdgh);
    }
    // Undoes the ABEF/CDGH layout so state is stored back in the order the portable code and
    // Finish read.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#else
bool Sha256HardwareAvailable() {
    return false;
}
// Never reached through Blocks, since Sha256HardwareAvailable returns false on these targets.
void Sha256HardwareBlocks(uint32_t state[8], const uint8_t* data, size_t count) {
    Sha256PortableBlocks(state, data, count);
}
#endif

// n is 0 < n < 32 at every call here; n = 0 would shift by 32.
inline uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

inline uint32_t LoadBigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Whether the block function may use the processor's SHA instructions; fixed for the process.
bool UseShaInstructions() {
    // Evaluated once on first call; a function-local static's initialisation is thread-safe in
    // C++11.
    static const bool available = Sha256HardwareAvailable();
    return available;
}

void Sha256PortableBlocks(uint32_t state[8], const uint8_t* data, size_t count) {
    for (; count > 0; --count, data += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(data + 4 * i);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 =
                h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256RoundConstants[i] + w[i];
            const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

}  // namespace

Sha256::Sha256() {
    std::memcpy(state_, kInitial, sizeof state_);
}

void Sha256::Blocks(const uint8_t* data, size_t count) {
    if (UseShaInstructions())
        Sha256HardwareBlocks(state_, data, count);
    else
        Sha256PortableBlocks(state_, data, count);
}

void Sha256::Update(const uint8_t* data, size_t length) {
    totalLength_ += length;
    // Partial bytes from an earlier call are topped up to a full block first; e.g. with 10 pending
    // and 100 new bytes, 54 complete the block and 46 are left.
    if (pendingLength_ > 0) {
        const size_t take = std::min(length, 64 - pendingLength_);
        std::memcpy(pending_ + pendingLength_, data, take);
        pendingLength_ += take;
        data += take;
        length -= take;
        // Still short of 64 bytes: everything was buffered and no block is hashed.
        if (pendingLength_ < 64) return;
        Blocks(pending_, 1);
        pendingLength_ = 0;
    }
    // Whole blocks are hashed straight from the caller's buffer without being copied; only the
    // last partial block goes to pending_.
    const size_t whole = length / 64;
    if (whole > 0) Blocks(data, whole);
    data += whole * 64;
    length -= whole * 64;
    if (length > 0) std::memcpy(pending_, data, length);
    pendingLength_ = length;
}

Sha256Digest Sha256::Finish() {
    const uint64_t bits = totalLength_ * 8;
    uint8_t tail[72] = {0x80};
    // Pads so the length field ends a block: with 60 pending, padding is 60, and 60 + 60 + 8 = 128
    // is two blocks; with 0 pending, 56 + 8 = 64 is one. 72 bytes hold the longest case, 64 + 8
    // when 56 are pending.
    const size_t padding = (pendingLength_ < 56 ? 56 : 120) - pendingLength_;
    for (int i = 0; i < 8; ++i) tail[padding + i] = uint8_t(bits >> (56 - 8 * i));
    // The bit count was taken before this Update raises totalLength_, so the padding does not
    // count itself.
    Update(tail, padding + 8);
    Sha256Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(state_[i] >> (24 - 8 * j));
    return digest;
}

Sha256Digest Sha256Of(const uint8_t* data, size_t length) {
    Sha256 hash;
    hash.Update(data, length);
    return hash.Finish();
}

// Goes through neither Update nor UseShaInstructions: the result comes from the portable rounds
// whatever the processor.
Sha256Digest Sha256OfPortable(const uint8_t* data, size_t length) {
    uint32_t state[8];
    std::memcpy(state, kInitial, sizeof state);
    const size_t whole = length / 64;
    Sha256PortableBlocks(state, data, whole);
    uint8_t tail[128] = {};
    const size_t rest = length - whole * 64;
    if (rest > 0) std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    const size_t blocks = rest < 56 ? 1 : 2;
    const uint64_t bits = uint64_t(length) * 8;
    // Writes the bit count big-endian into the last eight bytes of the last tail block; with rest
    // = 60 that is two blocks and bytes 120 to 127.
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
    Sha256PortableBlocks(state, tail, blocks);
    Sha256Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(state[i] >> (24 - 8 * j));
    return digest;
}

std::string DigestHex(const Sha256Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        // High nibble first, so a byte 0x3a becomes "3a" and a digest gives 64 lowercase
        // characters.
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string Sha256Hex(const uint8_t* data, size_t length) {
    return DigestHex(Sha256Of(data, length));
}
