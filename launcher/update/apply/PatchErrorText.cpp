#include "launcher/update/apply/PatchErrorText.h"

#include <string_view>

#include "base/PatchLibraryInterface.h"

namespace {

// The endings by which the library says that a file of the installation differs from the one the patch
// expects: a mod changed it, it went missing, or a file to be added is already there with other bytes.
constexpr std::string_view kGameFileChanged[] = {
    kPatchErrorOldFileDiffers,
    kPatchErrorOldFileMissing,
    kPatchErrorAddedFileDiffers,
};

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

PatchErrorReport ReadPatchError(const std::string& text) {
    for (const std::string_view ending : kGameFileChanged) {
        if (EndsWith(text, ending) && text.size() > ending.size())
            return {PatchErrorKind::GameFileChanged, text.substr(0, text.size() - ending.size())};
    }
    return {};
}
