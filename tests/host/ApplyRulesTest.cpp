// What counts as done when a patch list is carried out.
#include <gtest/gtest.h>

#include "launcher/update/apply/ApplyRules.h"

namespace {

// Each case gives the error from the move and the error from a later probe. A target counts as in
// use only for a sharing or lock violation on the move, or for a refused move whose probe hits a
// sharing violation. A move refused while the probe is also refused, succeeds, or finds no file is
// a real failure.
TEST(ApplyRules, OnlyATargetInUseWaitsForTheNextStart) {
    // Plain error numbers are named locally here; the kError constants come from ApplyRules.h.
    constexpr unsigned long kNone = 0;
    constexpr unsigned long kFileNotFound = 2;
    constexpr unsigned long kPathNotFound = 3;
    const struct {
        const char* name;
        unsigned long moveError;
        unsigned long probeError;
        bool inUse;
    } cases[] = {
        {"held open without delete sharing", kErrorSharingViolation, kNone, true},
        {"locked range", kErrorLockViolation, kNone, true},
        {"running program", kErrorAccessDenied, kErrorSharingViolation, true},
        {"read-only or refused by the access list", kErrorAccessDenied, kErrorAccessDenied, false},
        {"replaceable after all", kErrorAccessDenied, kNone, false},
        {"folder in the way", kErrorAccessDenied, kFileNotFound, false},
        {"missing folder", kPathNotFound, kPathNotFound, false},
        {"disk full", 112, kNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsInUse(c.moveError, c.probeError), c.inUse);
    }
}

// Only 0 counts as done, and only 3010 and 1641 as done with a restart needed. Every other code
// fails, including 1, 1603 and large values with the top bit set.
TEST(ApplyRules, AProgramSucceedsWithZeroOrTheInstallersRestartCodes) {
    const struct {
        unsigned long code;
        ProgramOutcome outcome;
    } cases[] = {
        {0, ProgramOutcome::Done},
        {3010, ProgramOutcome::DoneRestartNeeded},
        {1641, ProgramOutcome::DoneRestartNeeded},
        {1, ProgramOutcome::Failed},
        {1603, ProgramOutcome::Failed},
        {0xC0000005ul, ProgramOutcome::Failed},
        {0xFFFFFFFFul, ProgramOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ProgramOutcomeOf(c.code), c.outcome);
    }
}

// A verified list's programs are judged by their exit codes; an unsigned list's only by having ended, as
// old update services expect. A program whose end was not seen fails either way.
TEST(ApplyRules, ARunProgramIsJudgedByItsEndAndForVerifiedListsByItsCode) {
    // An empty optional means the exit code could not be read.
    const std::optional<unsigned long> noCode;
    const struct {
        const char* name;
        bool ended;
        std::optional<unsigned long> exitCode;
        bool verified;
        ProgramOutcome outcome;
    } cases[] = {
        {"verified, 0", true, 0ul, true, ProgramOutcome::Done},
        {"verified, 3010", true, 3010ul, true, ProgramOutcome::DoneRestartNeeded},
        {"verified, 1638", true, 1638ul, true, ProgramOutcome::Failed},
        {"verified, no code could be read", true, noCode, true, ProgramOutcome::Failed},
        {"verified, the wait failed", false, noCode, true, ProgramOutcome::Failed},
        {"unsigned, 0", true, 0ul, false, ProgramOutcome::Done},
        {"unsigned, 1638", true, 1638ul, false, ProgramOutcome::Done},
        {"unsigned, 1603", true, 1603ul, false, ProgramOutcome::Done},
        {"unsigned, 3010", true, 3010ul, false, ProgramOutcome::Done},
        {"unsigned, no code could be read", true, noCode, false, ProgramOutcome::Done},
        {"unsigned, the wait failed", false, noCode, false, ProgramOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunProgramOutcome(c.ended, c.exitCode, c.verified), c.outcome);
    }
}

// The first try's name is "EXEPatch" followed by the entry number. A later try n appends "-" and
// n+1, so try 1 gives "-2" and try 98 gives "-99".
TEST(ApplyRules, RunOnceNamesOfLaterTriesDiffer) {
    EXPECT_EQ(RunOnceValueName(3, 0), L"EXEPatch3");
    EXPECT_EQ(RunOnceValueName(3, 1), L"EXEPatch3-2");
    EXPECT_EQ(RunOnceValueName(12, 98), L"EXEPatch12-99");
}

}  // namespace
