#pragma once
// Fetching the patch files of a list (Windows).
#include <string>

#include "launcher/update/context/UpdateContext.h"
#include "launcher/update/list/PatchList.h"

bool IsUserAdmin();
// Fetches every downloaded entry into the context's store as its stored file (with the key, its signature
// beside it; UpdateStore.h).
enum DownloadResult {
    DownloadDone = 0,    // all fetched and verified
    DownloadFailed = 2,  // failed or cancelled
    NotAdministrator = 3,
    DownloadFileMissing = 4,       // no base has the file
    DownloadFileRefused = 5,       // a base has another file, or one that fails its size, hash or signature checks
    DownloadSignatureMissing = 6,  // the bases have the file but none a signature beside it (or no file at all)
};
// failedFile, when given, receives the list's name of the file that failed.
DownloadResult DownloadPatches(const UpdateContext& context, const PatchList& list, std::string* failedFile = nullptr);
