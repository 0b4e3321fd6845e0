// What counts as done when a patch list is carried out.
#include <gtest/gtest.h>

#include "launcher/update/apply/ApplyRules.h"

namespace {

TEST(ApplyRules, OnlyATargetInUseWaitsForTheNextStart) {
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

TEST(ApplyRules, RunOnceNamesOfLaterTriesDiffer) {
    EXPECT_EQ(RunOnceValueName(3, 0), L"EXEPatch3");
    EXPECT_EQ(RunOnceValueName(3, 1), L"EXEPatch3-2");
    EXPECT_EQ(RunOnceValueName(12, 98), L"EXEPatch12-99");
}

}  // namespace
