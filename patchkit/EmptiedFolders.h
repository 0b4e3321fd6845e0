#pragma once
// The folders an applied patch may leave empty: those on the way to a file it deletes. They belong to the
// old tree (the deleted file was checked to be the old version's), so when the new version no longer
// has anything in them they go too; a folder that still holds anything (a file of the new version, or
// something the player put there) stays. Platform-free.
#include <string>
#include <vector>

#include "patchkit/PatchFormat.h"

// Every folder on the way to a deleted file, relative with "\" between folders, each once, deeper ones
// before the folders that hold them, so removing them in order empties a nested folder from the inside.
std::vector<std::string> FoldersOfDeletedFiles(const std::vector<PatchRecord>& records);
