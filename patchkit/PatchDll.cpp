// patchw32.dll: the launcher's binary-patch library. One entry point, exported as "RTPatchApply32@12"
// (standard call, three arguments):
//   commandText  "\"<patch file>\" <target folder>", 8-bit in the system code page; "." is the current folder
//   callback     ids 6 (file count), 5 (progress 0..32768 of the current file), 8 (a file finished),
//                4 (error text), 12 (asked once at the start: the answer "ANSI", or none, means the command
//                text is in the system code page, which is all this library knows)
//   wait         the call always returns when the patch is complete, whatever the flag says (the launcher
//                passes 1)
// Returns 0 on success, otherwise a PatchStatus; every failure but a stop asked for by the callback has been
// reported through id 4 first.
#include <windows.h>

#include <string>
#include <type_traits>

#include "base/AnsiTextWin.h"
#include "base/PatchLibraryInterface.h"
#include "patchkit/FolderPatcher.h"
#include "patchkit/PatchCommand.h"

namespace {

std::wstring CurrentFolder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, folder.data());
    folder.resize(written < length ? written : 0);
    return folder;
}

}  // namespace

// The 32-bit compiler decorates the name itself; the 64-bit library takes it from patchw32_x64.def.
#ifdef _WIN64
#define PATCH_ENTRY_EXPORT
#else
#define PATCH_ENTRY_EXPORT __declspec(dllexport)
#endif

extern "C" PATCH_ENTRY_EXPORT int __stdcall RTPatchApply32(const char* commandText, PatchLibraryCallback callback,
                                                           int /*wait*/) {
    PatchReporter reporter(callback);
    if (callback) callback(12, nullptr);
    std::string patchFile, folder;
    if (!commandText || !SplitPatchCommand(commandText, patchFile, folder)) {
        reporter.Error("the patch command is not understood");
        return kPatchBadCommand;
    }
    const std::wstring root = folder == "." ? CurrentFolder() : AnsiToWide(folder);
    if (root.empty()) {
        reporter.Error("the target folder is not understood");
        return kPatchBadCommand;
    }
    return ApplyPatchFile(AnsiToWide(patchFile), root, reporter);
}

// The launcher calls this through PatchLibraryEntryPoint: any other convention or argument breaks the build.
static_assert(std::is_same_v<decltype(&RTPatchApply32), PatchLibraryEntryPoint>);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
