#pragma once
// What the patch library's error texts say, so the player is told what to do instead of being shown the
// library's words alone. The library reports a file as "<path>: <what is wrong>". Platform-free.
#include <string>

enum class PatchErrorKind {
    GameFileChanged,  // the installation's file is not the one the patch was made from (changed, missing, added)
    Other,
};

struct PatchErrorReport {
    PatchErrorKind kind = PatchErrorKind::Other;
    std::string file;  // the installation's file the text names; empty when it names none
};

PatchErrorReport ReadPatchError(const std::string& text);
