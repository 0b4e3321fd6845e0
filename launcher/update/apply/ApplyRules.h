#pragma once
// What counts as done when a patch list is carried out: which failed moves may wait for the next system
// start, what a program's exit code means, and the names of the programs registered for the next start.
// Platform-free.
#include <cstddef>
#include <string>

// The system's error numbers used here.
constexpr unsigned long kErrorAccessDenied = 5;
constexpr unsigned long kErrorSharingViolation = 32;
constexpr unsigned long kErrorLockViolation = 33;

// Whether a target that could not be replaced is in use, so that its move may wait for the next start.
// probeError is what opening the target for writing (with every sharing allowed, the link itself not
// followed) answered: a running program or a file someone holds open answers a sharing or lock
// violation. Any other failure (access denied to a read-only file or by the access list, a folder in
// the way, a missing folder) is an error of the update, never a restart offer.
bool IsInUse(unsigned long moveError, unsigned long probeError);

enum class ProgramOutcome { Done, DoneRestartNeeded, Failed };

// 0 is success. 3010 and 1641 are the installers' "done, restart required" (the second having started the
// restart itself): success with the restart offer. Any other code is a failure of the update.
ProgramOutcome ProgramOutcomeOf(unsigned long exitCode);

// The run-once value of entry index for its attempt-th try: "EXEPatch<index>" first, then
// "EXEPatch<index>-2", "-3" and so on, so that a second update registered before the restart never
// overwrites the program of the first.
std::wstring RunOnceValueName(size_t index, unsigned attempt);
