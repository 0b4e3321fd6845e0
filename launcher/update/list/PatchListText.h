#pragma once
// The patch list's text, read from the list's bytes in memory and written by the publisher's tools and the
// test fixtures: line 1 is the base location, then comment, blank and data lines up to the "*" line, at
// most 1000 lines after line 1. Platform-free.
//
// Claims. A comment whose text starts (after blanks) with "@" carries a claim of the publisher, "@name
// value"; readers that know nothing of claims skip them as the comments they are, so a list with claims
// still works with every launcher. On a line of its own a claim speaks for the whole list:
//   ;@sku IVL3EP1            ;@language english       ;@from 1.1
//   ;@to 1.2                 (optional: the version the list leaves; a file a patch cannot apply to is
//                            then fetched whole through that version's manifest, see VersionManifest.h)
//   ;@sequence 1718000000    (decimal, 32 bits; a later list of the publisher never has a lower one)
//   ;@expires 2026-12-31     (UTC date: from that day on the list is refused)
//   ;@mirror https://mirror.example.com/ivl3   (a further base of the same files; one line each, in the
//                            order they are tried after line 1; only http://, https:// and ftp://)
// After an entry's fields, "@sha256" gives the SHA-256 of the entry's file in 64 hexadecimal digits:
//   patch|update.ivp|4711|1f2e3d4c ;@sha256 9f86d0...
// Unknown claims and claims whose value does not read are ignored; a signed list that lacks one that the
// launcher needs is refused (SignedListProblem). Every claim is one row of the table in PatchListText.cpp,
// which the reader, the writer, the signed list's check and the diagnostic log all walk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/update/context/InstalledProduct.h"
#include "launcher/update/list/PatchList.h"

// Receives each diagnostic of the reading; the user never sees them.
using PatchTraceFunction = void (*)(const std::string& text);

// At most this many lines may follow line 1, the "*" line included.
constexpr int kMaxPatchListLines = 1000;

// Fills list from the bytes (baseUrl as soon as line 1 is read, entries in file order, also those before
// a failing line). No bytes: NoPatchList.
PatchListResult ParsePatchListText(PatchList& list, const uint8_t* data, size_t size, PatchTraceFunction trace);

// The text that ParsePatchListText reads back as the same list, lines ending in CR LF: line 1 is baseUrl
// and then the mirrors, each without the "/" the reader appends (give them as the reader gives them: the
// publisher's base with a "/" after it), then the claims that are set, each entry with its claims, and
// "*". The caller gives fields without "|", ";" or line ends.
std::string WritePatchListText(const PatchList& list);
// The name of every claim a list or an entry may carry, in the order they are written.
std::vector<std::string> PatchListClaimNames();
// The claims of the list, and those of an entry, as the diagnostic log shows them.
std::string PatchListClaimsLog(const PatchListClaims& claims);
std::string PatchEntryClaimsLog(const PatchEntry& entry);

// The field rules, exposed for their tests.
// The decimal size as the C library reads a long of 32 bits: leading blanks and a sign, digits up to the
// first other character, 0 without digits, the nearest limit when out of range.
int32_t ReadSizeField(const std::string& text);
// The hexadecimal hash as the C library reads an unsigned long of 32 bits: leading blanks, a sign, an
// optional "0x", 0 without digits, all bits set when out of range; a '-' negates the value.
uint32_t ReadHashField(const std::string& text);
// The keyword's index in the table, compared without regard to case; -1 for none.
int FindPatchOp(const std::string& keyword);
// "@sequence": 1 to 10 decimal digits up to 4294967295, nothing else; false otherwise.
bool ReadSequenceClaim(const std::string& text, uint32_t& sequence);
// "@expires": exactly YYYY-MM-DD with a month 1-12 and a day 1-31, as YYYYMMDD; 0 otherwise.
uint32_t ReadDateClaim(const std::string& text);
// "@sha256": exactly 64 hexadecimal digits, in lower case; empty otherwise.
std::string ReadSha256Claim(const std::string& text);
// "@mirror": a location of a scheme a mirror may use (IsMirrorScheme: http://, https:// or ftp://, in any
// case, something after it), with no blanks or control characters, returned with "/" appended as line 1
// is; empty otherwise.
std::string ReadMirrorClaim(const std::string& text);
// Mirrors beyond this many are ignored.
constexpr size_t kMaxMirrors = 8;
// "@notes": a language name (1-32 ASCII letters, taken in lower case), then after one blank the line in
// UTF-8 without control characters, at most kMaxNoteLineBytes; false for anything else. Lines beyond
// kMaxNoteLines in a list are ignored.
bool ReadNotesClaim(const std::string& text, ReleaseNoteLine& line);
constexpr size_t kMaxNoteLineBytes = 400;
constexpr size_t kMaxNoteLines = 200;
// The notes in one language, lines joined with "\n" in the list's order; empty when the list has none.
std::string NotesInLanguage(const PatchListClaims& claims, const std::string& language);

// Why a signed list cannot be used for the installed product (the request it was read for); empty when it can. Its
// claims must name the request (letters compared without regard to case), its sequence number must not be below
// storedSequence (that of the last update applied with the publisher's key), it must not have expired by today
// (YYYYMMDD, UTC), and every downloaded entry must give its file's SHA-256. refusal, when given, receives
// what kind of problem it is (None when there is none).
std::string SignedListProblem(const PatchList& list, const InstalledProduct& request, uint32_t storedSequence,
                              uint32_t today, ListRefusal* refusal = nullptr);
