#pragma once
// Applying one of our patch files to a folder on the build machine, with the passes, reader, rules and
// decoder of patchw32.dll: check every file, build every new file beside its target as "<name>.new~",
// then move them into place, delete what the patch deletes and remove the folders that left empty (see
// EmptiedFolders.h). Used by patchapply and by patchpublish --check.
#include <string>

// False with the reason (naming the file where one is at fault) when the patch cannot be applied.
// `flushFiles` forces each new file to the disk before it replaces the old one, as patchw32.dll does.
bool ApplyPatchToFolder(const std::string& patchFile, const std::string& root, bool flushFiles, std::string& error);
