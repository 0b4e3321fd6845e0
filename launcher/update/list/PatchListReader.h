#pragma once
// Reading the patch list (Windows).
#include <string>

#include "launcher/update/list/PatchList.h"
#include "launcher/update/list/PatchListText.h"

// The update location of the installed product's list, read into list; shows the connecting window.
PatchListResult QueryPatchList(PatchList& list);
// Reads the list at location (URL or local path) into list. With the publisher's key installed the list
// must be signed and its claims must fit the request (SignedListProblem); it is then marked verified.
PatchListResult ParsePatchList(PatchList& list, const std::string& location, const PatchListRequest& request);
