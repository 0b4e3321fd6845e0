/*
 * Streams the file through Sha256 in fixed chunks while counting bytes; the gcount test also
 * hashes the last short chunk, and a stream error after reading gives an empty string.
 */
#include "tools/FileSha256.h"

#include <fstream>
#include <vector>

#include "patchkit/Sha256.h"

std::string FileSha256(const std::filesystem::path& path, uint64_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    Sha256 sha;
    std::vector<char> buffer(size_t(1) << 20);
    size = 0;
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        sha.Update(reinterpret_cast<const uint8_t*>(buffer.data()), size_t(in.gcount()));
        size += uint64_t(in.gcount());
    }
    return in.bad() ? std::string() : DigestHex(sha.Finish());
}
