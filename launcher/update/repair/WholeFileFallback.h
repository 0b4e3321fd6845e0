#pragma once
// A binary patch needs the exact old file. When a file of the installation is not the one the patch expects
// (a mod changed it, it went missing), the patch library refuses the whole patch. If the list names the
// version it leaves ("@to"), the launcher then fetches that file whole through the version's manifest, puts
// it beside its target as "<name>.whole~", and applies the patch again: the library takes the whole copy
// for that file, only when it is exactly the file the patch would have made, and commits everything in one
// step as always (Windows).
#include <string>
#include <vector>

#include "launcher/update/context/UpdateContext.h"
#include "launcher/update/list/PatchList.h"

class PatchProgressDialog;

// Whether the fallback can help the patches of list (null: none): the list names the version it leaves.
bool WholeFileFallbackAvailable(const PatchList* list);

// Fetches a whole copy of each file that the stored patch cannot apply to (not for files that cannot be
// read). True when there was at least one and every one was fetched and checked; placed lists the copies
// put beside their targets either way, for the caller to remove after the patch.
// Each file is written as every update write is: its path resolved below the installation, the folders on
// the way held, the copy made new through a handle that does not follow a link.
// The whole copies come from the manifest of the version list leaves, at the context's base.
bool PrepareWholeFiles(const UpdateContext& context, const PatchList& list, const std::string& patchFile,
                       PatchProgressDialog* progress, std::vector<std::wstring>& placed);
// Removes the copies that the patch did not take, through held folders from the installation down.
void RemoveWholeFiles(const std::wstring& installation, const std::vector<std::wstring>& placed);
