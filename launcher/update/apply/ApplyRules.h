#pragma once
// What counts as done when a patch list is carried out: which failed moves may wait for the next system
// start, what a program's exit code means, and the names of the programs registered for the next start.
// Platform-free.
#include <cstddef>
#include <optional>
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

// What a "run" program of a list means for the update. A program whose end was not seen (the wait on it
// failed) fails the update whatever the list. Its exit code decides as above only for a list verified
// with the publisher's key, whose publisher writes for this launcher (a code that cannot be read is then
// a failure too). An unsigned list is an old update service's: its programs' exit codes are not examined,
// as launchers always did, since installers it runs may end with harmless codes (1638, "another version
// is already installed"); the caller records the code in the diagnostic log.
ProgramOutcome RunProgramOutcome(bool ended, std::optional<unsigned long> exitCode, bool verifiedList);

// The run-once value of entry index for its attempt-th try: "EXEPatch<index>" first, then
// "EXEPatch<index>-2", "-3" and so on, so that a second update registered before the restart never
// overwrites the program of the first.
std::wstring RunOnceValueName(size_t index, unsigned attempt);
