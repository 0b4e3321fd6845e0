#pragma once
// The patch list's text rules, from the list's bytes in memory: line 1 is the base location, then comment,
// blank and data lines up to the "*" line, at most 1000 lines after line 1. Platform-free.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/PatchList.h"

// Receives each diagnostic of the reading; the user never sees them.
using PatchTraceFunction = void (*)(const std::string& text);

// At most this many lines may follow line 1, the "*" line included.
constexpr int kMaxPatchListLines = 1000;

// Fills list from the bytes (baseUrl as soon as line 1 is read, entries in file order, also those before
// a failing line). No bytes: NoPatchList.
PatchListResult ParsePatchListText(PatchList& list, const uint8_t* data, size_t size, PatchTraceFunction trace);

// The field rules, exposed for their tests.
// The decimal size as the C library reads a long of 32 bits: leading blanks and a sign, digits up to the
// first other character, 0 without digits, the nearest limit when out of range.
int32_t ReadSizeField(const std::string& text);
// The hexadecimal hash as the C library reads an unsigned long of 32 bits: leading blanks, a sign, an
// optional "0x", 0 without digits, all bits set when out of range; a '-' negates the value.
uint32_t ReadHashField(const std::string& text);
// The keyword's index in the table, compared without regard to case; -1 for none.
int FindPatchOp(const std::string& keyword);
