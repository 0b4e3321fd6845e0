#pragma once
// Fetching the patch files of a list (Windows).
#include "launcher/update/list/PatchList.h"

bool IsUserAdmin();
// Fetches every downloaded entry to "patches\%08i.dat" of the current folder (with the key, its signature
// beside it as "patches\%08i.dat.sig").
enum DownloadResult {
    DownloadDone = 0,    // all fetched and verified
    DownloadFailed = 2,  // failed or cancelled
    NotAdministrator = 3,
};
DownloadResult DownloadPatches(const PatchList& list);
