#pragma once
// Reading the patch list and fetching the patch files (Windows).
#include <string>

#include "launcher/update/PatchList.h"
#include "launcher/update/PatchListText.h"

// The update location of the installed product's list, read into list; shows the connecting window.
PatchListResult QueryPatchList(PatchList& list);
// Reads the list at location (URL or local path) into list. With the publisher's key installed the list
// must be signed and its claims must fit the request (SignedListProblem); it is then marked verified.
PatchListResult ParsePatchList(PatchList& list, const std::string& location, const PatchListRequest& request);

bool IsUserAdmin();
// Fetches every downloaded entry to "patches\%08i.dat" of the current folder (with the key, its signature
// beside it as "patches\%08i.dat.sig").
enum DownloadResult {
    DownloadDone = 0,    // all fetched and verified
    DownloadFailed = 2,  // failed or cancelled
    NotAdministrator = 3,
    DownloadFileMissing = 4,  // no base has the file (or its signature)
    DownloadFileRefused = 5,  // a base has another file, or one that fails its size, hash or signature checks
};
// failedFile, when given, receives the list's name of the file that failed.
DownloadResult DownloadPatches(const PatchList& list, std::string* failedFile = nullptr);
