// The callback that patchw32.dll calls on the launcher's thread during a binary patch: it keeps the
// library's errors for the flow to tell and moves the progress bar within the current step. It always returns a text,
// never a null pointer, so it never asks the library to stop.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/apply/PatchCallBackState.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/progress/PatchProgressDialog.h"

namespace {

// The library reads the answers as 8-bit texts; they must stay valid after the call returns.
char g_emptyAnswer[] = "";
char g_codePageAnswer[] = "ANSI";

constexpr size_t kMaxErrorChars = 1024;
constexpr uint32_t kFileComplete = 32768;

// Valid only while one binary patch is being applied; the counts restart with each file count.
struct CallBackState {
    PatchProgressDialog* progress = nullptr;
    uint32_t fileCount = 0;
    uint32_t filesDone = 0;
};
CallBackState g_state;
std::vector<std::string>* g_errors = nullptr;

uint32_t ReadNumber(const void* argument) {
    if (argument == nullptr) return 0;
    uint32_t value = 0;
    std::memcpy(&value, argument, sizeof(value));
    return value;
}

void ShowFileProgress(uint32_t value) {
    if (g_state.fileCount == 0 || g_state.progress == nullptr) return;
    const uint32_t filePercent = static_cast<uint32_t>(uint64_t{value} * 100 / kFileComplete);
    const uint64_t patchPercent = (uint64_t{g_state.filesDone} * 100 + filePercent) / g_state.fileCount;
    g_state.progress->SetStepPercent(static_cast<int>(patchPercent > 100 ? 100 : patchPercent));
}

}  // namespace

void SetPatchCallBackProgress(PatchProgressDialog* progress) {
    g_state.progress = progress;
}

void CollectPatchCallBackErrors(std::vector<std::string>* errors) {
    g_errors = errors;
}

void* __stdcall PatchCallBack(DWORD id, void* argument) {
    // A long patch keeps the progress window painted.
    PumpMessages();
    switch (id) {
    case PatchCallBackError: {
        const char* text = static_cast<const char*>(argument);
        const std::string message = text != nullptr ? std::string(text, strnlen(text, kMaxErrorChars - 1)) : "";
        LogUpdate("patch library: error: " + message);
        if (g_errors != nullptr) g_errors->push_back(message);
        break;
    }
    case PatchCallBackFileProgress: ShowFileProgress(ReadNumber(argument)); break;
    case PatchCallBackFileCount:
        g_state.fileCount = ReadNumber(argument);
        g_state.filesDone = 0;
        break;
    case PatchCallBackFileDone: ++g_state.filesDone; break;
    case PatchCallBackCodePage: return g_codePageAnswer;
    default: break;
    }
    return g_emptyAnswer;
}
