/*
 * Platform-free rules that turn a failed move's error numbers, a program's exit code and an
 * entry's try count into the apply stage's decisions.
 */
#include "launcher/update/apply/ApplyRules.h"

bool IsInUse(unsigned long moveError, unsigned long probeError) {
    const auto inUse = [](unsigned long error) {
        return error == kErrorSharingViolation || error == kErrorLockViolation;
    };
    // A program that runs answers "access denied" to being replaced, and a sharing violation to being
    // opened for writing.
    return inUse(moveError) || (moveError == kErrorAccessDenied && inUse(probeError));
}

ProgramOutcome ProgramOutcomeOf(unsigned long exitCode) {
    if (exitCode == 0) return ProgramOutcome::Done;
    if (exitCode == 3010 || exitCode == 1641) return ProgramOutcome::DoneRestartNeeded;
    return ProgramOutcome::Failed;
}

// The end is checked first, so an unseen end fails even an unsigned list, while an unsigned list's
// ended program passes whatever its code.
ProgramOutcome RunProgramOutcome(bool ended, std::optional<unsigned long> exitCode, bool verifiedList) {
    if (!ended) return ProgramOutcome::Failed;
    if (!verifiedList) return ProgramOutcome::Done;
    return exitCode ? ProgramOutcomeOf(*exitCode) : ProgramOutcome::Failed;
}

std::wstring RunOnceValueName(size_t index, unsigned attempt) {
    std::wstring name = L"EXEPatch" + std::to_wstring(index);
    // The suffix is attempt plus one and never "-1": index 2 gives "EXEPatch2" at attempt 0, then
    // "EXEPatch2-2" at attempt 1.
    if (attempt > 0) name += L"-" + std::to_wstring(attempt + 1);
    return name;
}
