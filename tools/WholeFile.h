#pragma once
// A whole file of the build machine read into memory, for the publisher's and the build's tools.
#include <filesystem>
#include <string>

// False when the file cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);
