#pragma once
// Building one patch file that turns an old installation tree into a new one (build machine only).
#include <cstdint>
#include <string>
#include <vector>

// Walks both folders (relative paths with "\" separators in the patch); files only in the new tree are
// added, files only in the old tree deleted, files that differ patched. False with a reason on failure.
bool BuildTreePatch(const std::string& oldDir, const std::string& newDir, std::vector<uint8_t>& patch,
                    std::string& error);
