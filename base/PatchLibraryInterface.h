#pragma once
// The one boundary between the launcher and patchw32.dll. Both sides reach each other only through
// GetProcAddress and function pointers, so the compiler cannot compare them: both include this header and
// tie their functions to these types with static_assert, and a calling convention or argument that differs
// on either side fails the build (on 32-bit Windows, where standard call and C call differ, it would
// otherwise corrupt the stack at run time).

#if defined(_WIN32)
#define PATCH_LIBRARY_CALL __stdcall
#else
#define PATCH_LIBRARY_CALL
#endif

// What the library calls back with: an id (PatchCallBackId) and its argument; the answer matters for id 12.
using PatchLibraryCallback = void*(PATCH_LIBRARY_CALL*)(unsigned long id, void* argument);

// The library's entry point: the command text "\"<patch file>\" <target folder>", the callback and the wait
// flag; 0 is success.
using PatchLibraryEntryPoint = int(PATCH_LIBRARY_CALL*)(const char* commandText, PatchLibraryCallback callback,
                                                        int wait);

// The names each side looks up in the other: the entry point as its 32-bit standard-call decoration (the
// 64-bit library gives it the same name through its .def file), the callback undecorated.
inline constexpr char kPatchEntryPointName[] = "RTPatchApply32@12";
inline constexpr char kPatchCallBackName[] = "PatchCallBack";

// How the library's error texts end when a file of the installation is not the one the patch was made from
// ("<path>: old file differs"): the launcher reads them to tell the player which file to repair.
inline constexpr char kPatchErrorOldFileDiffers[] = ": old file differs";
inline constexpr char kPatchErrorOldFileMissing[] = ": old file is missing";
inline constexpr char kPatchErrorAddedFileDiffers[] = ": file to add already exists and differs";
