#pragma once
// What PatchCallBack works with while one binary patch is applied: the progress window it moves and where
// it keeps the library's error texts. Set right before the library call and cleared right after it
// (Windows).
#include <string>
#include <vector>

class PatchProgressDialog;

void SetPatchCallBackProgress(PatchProgressDialog* progress);
// The library's error texts are appended to errors while it is set; the flow tells them to the player once
// the library has returned. Outside a patch they are only logged.
void CollectPatchCallBackErrors(std::vector<std::string>* errors);

// Ids the patch library calls PatchCallBack with.
enum PatchCallBackId : unsigned long {
    PatchCallBackError = 4,         // argument: 8-bit error text
    PatchCallBackFileProgress = 5,  // argument: 32-bit progress of the current file, 32768 = complete
    PatchCallBackFileCount = 6,     // argument: 32-bit number of files in the patch
    PatchCallBackFileDone = 8,      // no argument
    PatchCallBackCodePage = 12,     // no argument; answered with "ANSI"
};
