#pragma once
// A binary patch needs the exact old file. When a file of the installation is not the one the patch expects
// (a mod changed it, it went missing), the patch library refuses the whole patch. If the list names the
// version it leaves ("@to"), the launcher then fetches that file whole through the version's manifest, puts
// it beside its target as "<name>.whole~", and applies the patch again: the library takes the whole copy
// for that file, only when it is exactly the file the patch would have made, and commits everything in one
// step as always (Windows).
#include <string>
#include <vector>

#include "launcher/update/list/PatchList.h"

class PatchProgressDialog;

// The list whose patches are being applied, for the whole-file fallback; null when there is none.
void SetWholeFileSource(const PatchList* list);
bool WholeFileFallbackAvailable();
// The list is the source while the object lives.
class WholeFileSource {
public:
    explicit WholeFileSource(const PatchList& list) { SetWholeFileSource(&list); }
    ~WholeFileSource() { SetWholeFileSource(nullptr); }
    WholeFileSource(const WholeFileSource&) = delete;
    WholeFileSource& operator=(const WholeFileSource&) = delete;
};

// Fetches a whole copy of each file that the stored patch cannot apply to (not for files that cannot be
// read). True when there was at least one and every one was fetched and checked; placed lists the copies
// put beside their targets either way, for the caller to remove after the patch.
// Each file is written as every update write is: its path resolved below the installation, the folders on
// the way held, the copy made new through a handle that does not follow a link.
bool PrepareWholeFiles(const std::string& patchFile, PatchProgressDialog* progress, std::vector<std::wstring>& placed);
// Removes the copies that the patch did not take, through held folders.
void RemoveWholeFiles(const std::vector<std::wstring>& placed);
