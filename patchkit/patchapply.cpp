// patchapply: applies one of our patch files to a folder on the build machine, with the same passes as
// patchw32.dll (check every file, build every new file beside its target, then move them into place) and
// the same reader, rules and decoder. Used by bench/patch_engine.sh to time the engine natively.
#include <cstdio>
#include <cstring>
#include <string>

#include "patchkit/FolderPatcherHost.h"

namespace {

const char kUsage[] =
    "usage: patchapply [--no-flush] PATCH_FILE TARGET_DIR\n"
    "Applies the patch to TARGET_DIR as patchw32.dll does; exit code 0 on success, 1 on an error.\n"
    "--no-flush leaves the new files to the system cache instead of forcing them to the disk before they\n"
    "replace the old ones (what patchw32.dll does), to time the engine alone.\n";

}  // namespace

int main(int argc, char** argv) {
    bool flushFiles = true;
    if (argc == 4 && std::strcmp(argv[1], "--no-flush") == 0) {
        flushFiles = false;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fputs(kUsage, argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    std::string error;
    if (!ApplyPatchToFolder(argv[1], argv[2], flushFiles, error)) {
        std::fprintf(stderr, "patchapply: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
