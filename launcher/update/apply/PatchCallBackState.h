#pragma once
// What PatchCallBack works with while one binary patch is applied: the progress window it moves. Set
// right before the library call and cleared right after it (Windows).
#include <string>

class PatchProgressDialog;

void SetPatchCallBackProgress(PatchProgressDialog* progress);
// While held is set, the library's error texts are kept there instead of shown: a patch that may still
// succeed with whole files shows its error only when it finally fails.
void HoldPatchCallBackErrors(std::string* held);
// Shows an error text of the library as the callback shows it.
void ShowPatchLibraryError(const std::string& text);

// Ids the patch library calls PatchCallBack with.
enum PatchCallBackId : unsigned long {
    PatchCallBackError = 4,         // argument: 8-bit error text
    PatchCallBackFileProgress = 5,  // argument: 32-bit progress of the current file, 32768 = complete
    PatchCallBackFileCount = 6,     // argument: 32-bit number of files in the patch
    PatchCallBackFileDone = 8,      // no argument
    PatchCallBackCodePage = 12,     // no argument; answered with "ANSI"
};
