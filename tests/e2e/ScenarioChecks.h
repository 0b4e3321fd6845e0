#pragma once
// Assertions shared by the launcher scenarios.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/ProgramRun.h"

// The program started, ended by itself and showed no message.
void ExpectQuietEnd(const ProgramOutcome& outcome, int exitCode);
// The program started, showed exactly this one message and ended with the exit code.
void ExpectOneMessage(const ProgramOutcome& outcome, const std::wstring& caption, const std::wstring& text,
                      int exitCode);
