// patchbuild: writes one patch file that turns the folder OLD_DIR into NEW_DIR.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "patchkit/PatchBuilder.h"
#include "patchkit/PatchFormat.h"

namespace {

// The text goes to standard output with exit code 0 when help is asked for, and to standard error
// with exit code 2 when the argument count is wrong.
const char kUsage[] =
    "usage: patchbuild OLD_DIR NEW_DIR OUT_FILE\n"
    "       patchbuild --help\n"
    "\n"
    "Writes OUT_FILE, one patch that turns the tree OLD_DIR into NEW_DIR: files only in NEW_DIR are added,\n"
    "files only in OLD_DIR deleted, files that differ patched; unchanged files are left out. patchw32.dll\n"
    "applies it to an installation folder. Exit code 0 on success, 1 on an error, 2 on wrong arguments.\n";

// Reads the just-built patch back with ReadPatch, so the counts printed are those the patch really
// holds; a patch the reader refuses prints nothing, and the exit code stays 0.
void PrintSummary(const std::vector<uint8_t>& patch, const char* outFile) {
    std::vector<PatchRecord> records;
    std::string error;
    if (!ReadPatch(patch.data(), patch.size(), records, error)) return;
    int counts[4] = {};
    // Each record's change kind indexes the array; slots 1 to 3 are printed as added, deleted and
    // patched, and slot 0 is counted but never shown.
    for (const PatchRecord& record : records) ++counts[int(record.change)];
    std::printf("%s: %zu bytes, %d added, %d deleted, %d patched\n", outFile, patch.size(), counts[1], counts[2],
                counts[3]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> patch;
    std::string error;
    if (!BuildTreePatch(argv[1], argv[2], patch, error)) {
        std::fprintf(stderr, "patchbuild: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(patch.data()), std::streamsize(patch.size()));
    out.close();
    // Tested after close, so a failed open, write or close all end up here.
    if (!out) {
        std::fprintf(stderr, "patchbuild: %s: cannot be written\n", argv[3]);
        return 1;
    }
    PrintSummary(patch, argv[3]);
    return 0;
}
