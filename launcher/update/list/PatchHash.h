#pragma once
// The checksum of a stored patch file: SuperFastHash with the caller's starting value instead of the
// length, so a file is hashed block by block. Platform-free.
#include <cstddef>
#include <cstdint>

// Block size of the file hash: the list's hash values are computed over blocks of this size from the start
// of the file, starting with 0, and the result depends on it.
constexpr size_t kPatchHashBlock = 16384;

uint32_t PatchHash(const uint8_t* data, size_t length, uint32_t previous);
// The hash of a whole file's bytes as the download computes it.
uint32_t PatchFileHash(const uint8_t* data, size_t length);
