#pragma once
// Carrying out a patch list's operations with the stored patch files (Windows).
#include <windows.h>

#include <string>

#include "launcher/update/apply/ApplyReport.h"
#include "launcher/update/context/UpdateContext.h"
#include "launcher/update/list/PatchList.h"

class PatchProgressDialog;

enum ApplyResult {
    ApplyDone = 0,
    ApplyDoneRestartNeeded = 1,
    ApplyFailed = 2,  // an operation failed
    ApplyNotAdministrator = 3,
};
// Carries out list with the files stored in the context's store; what the player is to be told goes to
// report.
ApplyResult ApplyPatches(const UpdateContext& context, const PatchList& list, ApplyReport& report);
// Applies one stored patch file to the installation through patchw32.dll. list, when given, is the list
// the patch belongs to: where it names the version it leaves, a file the patch cannot apply to is fetched
// whole and the patch tried again (WholeFileFallback.h).
bool ApplyBinaryPatch(const UpdateContext& context, const PatchList* list, PatchProgressDialog* progress,
                      const std::string& patchFile, ApplyReport& report);
// Appends name to a target ending in "\", confines the target to the installation and makes its folders;
// fullTarget receives the full path that the file calls use. A target that is no relative path inside the
// installation, or that passes through a link, is refused, and the report names it (the player is told which
// target was refused, so that a list that copies elsewhere is not taken for a damaged patch).
bool PrepareTargetPath(const std::wstring& installation, const std::string& name, std::string& target,
                       std::wstring& fullTarget, ApplyReport& report);

// Called by patchw32.dll on the launcher's thread during a binary patch; exported by name.
extern "C" __declspec(dllexport) void* __stdcall PatchCallBack(DWORD id, void* argument);
