#pragma once
// Assertions shared by the launcher scenarios.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/ProgramRun.h"

// What a launcher started with "-getPatch", "-applyPatch" or "-verify" ends with, as the README gives it:
// 0 when it did its work or had none to do.
constexpr int kExitUpdateFailed = 1;
constexpr int kExitHandedOver = 2;  // "-quiet": the update replaces the launcher and goes on in a copy
constexpr int kExitRestartNeeded = 3010;

// The program started, ended by itself and showed no message.
void ExpectQuietEnd(const ProgramOutcome& outcome, int exitCode);
// The program started, showed exactly this one message and ended with the exit code.
void ExpectOneMessage(const ProgramOutcome& outcome, const std::wstring& caption, const std::wstring& text,
                      int exitCode);
