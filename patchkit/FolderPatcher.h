#pragma once
// Applying one of our patch files to a folder of the disk: the work behind patchw32.dll (Windows).
#include <cstdint>
#include <string>

#include "base/PatchLibraryInterface.h"

// Status of a patch run; 0 is success.
enum PatchStatus : int {
    kPatchDone = 0,
    kPatchBadCommand = 1,
    kPatchUnreadable = 2,
    kPatchCorrupt = 3,
    kPatchWrongInstallation = 4,
    kPatchWriteFailed = 5,
    kPatchStopped = 6,
};

// Talks to the caller: 6 file count, 5 progress 0..32768 of the current file, 8 a file finished, 4 error
// text (8-bit, system code page). A null answer to 5 or 8 asks the library to stop.
class PatchReporter {
public:
    explicit PatchReporter(PatchLibraryCallback callback) : callback_(callback) {}

    void FileCount(uint32_t count);
    bool Progress(uint32_t value);
    bool FileDone();
    // `text` is UTF-8 (file names in a patch are).
    void Error(const std::string& text);

private:
    void* Call(unsigned long id, void* argument);

    PatchLibraryCallback callback_;
};

constexpr uint32_t kProgressComplete = 32768;

// Checks every file of the installation first, then builds every new file beside its target as
// "<name>.new~", and only then puts them all in place (and deletes what the patch deletes), so a wrong
// installation or a damaged patch changes nothing. Putting them in place is all or nothing: when one file
// cannot be replaced or deleted, every file is put back as it was, and a run killed meanwhile is undone
// by the next one before it starts. A file the patch cannot apply to (changed or missing) is taken from
// "<name>.whole~" beside it when the caller put the record's exact new file there.
int ApplyPatchFile(const std::wstring& patchFile, const std::wstring& folder, PatchReporter& reporter);
