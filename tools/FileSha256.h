#pragma once
// The SHA-256 of a file on the build machine, read a megabyte at a time.
#include <cstdint>
#include <filesystem>
#include <string>

// The digest as lower-case hex and the file's size; empty when the file cannot be read.
std::string FileSha256(const std::filesystem::path& path, uint64_t& size);
