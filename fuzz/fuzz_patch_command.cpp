// Any bytes as the patch library's command text: a split command names a patch file and a folder, and
// the command rebuilt from them splits the same way again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "patchkit/PatchCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string patchFile;
    std::string folder;
    if (!SplitPatchCommand(text, patchFile, folder)) return 0;
    FUZZ_CHECK(!patchFile.empty() && !folder.empty());
    // A quoted patch file cannot hold a quote; the folder is quoted too, so its own blanks stay.
    if (patchFile.find('"') != std::string::npos) return 0;
    std::string patchAgain;
    std::string folderAgain;
    FUZZ_CHECK(SplitPatchCommand("\"" + patchFile + "\" \"" + folder + "\"", patchAgain, folderAgain));
    FUZZ_CHECK(patchAgain == patchFile && folderAgain == folder);
    return 0;
}
