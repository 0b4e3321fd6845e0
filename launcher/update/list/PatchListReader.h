#pragma once
// Reading the patch list (Windows).
#include <string>

#include "launcher/update/context/UpdateContext.h"
#include "launcher/update/list/PatchList.h"
#include "launcher/update/list/PatchListText.h"

// The list of the installed product at the context's base, read into list; shows the connecting window.
PatchListResult QueryPatchList(const UpdateContext& context, PatchList& list);
// Reads the list at location (URL or local path) into list. With the publisher's key installed the list
// must be signed and its claims must fit the context's product (SignedListProblem); it is then marked
// verified.
PatchListResult ParsePatchList(const UpdateContext& context, PatchList& list, const std::string& location);
