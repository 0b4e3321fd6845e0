#pragma once
// The record kept beside a file that stopped arriving ("patches\%08i.dat.part" with "...part.rec"): it
// binds the partial bytes to the list entry they belong to, so that a later attempt, in this run or a
// later one, continues only the same file. Platform-free.
#include <cstdint>
#include <optional>
#include <string>

#include "launcher/update/list/PatchList.h"

struct PartialRecord {
    std::string binding;  // what the bytes belong to (PartialBinding)
    uint64_t size = 0;    // the entry's listed size
};

// The entry's identity: with a verified list that gives the file's SHA-256, that digest; otherwise the
// list's own SHA-256 (listDigest, hex) with the entry's place in it, its hash and its name.
std::string PartialBinding(const PatchList& list, size_t index);

// The record's text, and back; nullopt for anything that is not exactly such a text.
std::string FormatPartialRecord(const PartialRecord& record);
std::optional<PartialRecord> ParsePartialRecord(const std::string& text);

// Where a kept partial file of partSize bytes continues, for an entry of entrySize bytes: the last whole
// hash block below both the partial's end and the entry's end (the file's check runs in whole blocks
// from its start, and the last byte is always fetched again, so a resumed file always ends with a
// transfer). 0, starting over, for a partial longer than the entry.
uint64_t ResumeOffset(uint64_t partSize, uint64_t entrySize);
