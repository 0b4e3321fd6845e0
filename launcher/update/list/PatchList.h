#pragma once
// The parsed patch list: the base location of the patch files and one entry per data line, in file order.
// Platform-free; all texts are 8-bit in the system code page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The operation of an entry, by its place in the keyword table.
enum PatchOp : int32_t {
    OpRun = 0,           // "run"
    OpRunReboot = 1,     // "run_reboot"
    OpPatch = 2,         // "patch"
    OpCopy = 3,          // "copy"
    OpLocalCopy = 4,     // "local_copy"
    OpPatchSelf = 5,     // "patch_self"
    OpLocalCopySku = 6,  // "local_copy_sku"
};

enum PatchListResult : int {
    NoPatchList = 0,
    ConnectionFailed = 1,
    BadPatchList = 2,
    PatchesAvailable = 3,
    // With the publisher's key: the list's signature or its claims were refused (another product,
    // language or version, an older sequence, expired), or the key file holds no usable public key.
    RefusedPatchList = 4,
    PublisherKeyNotUsable = 5,
};

// Why a list was refused with the publisher's key (RefusedPatchList): each calls for other advice.
enum class ListRefusal {
    None,
    SignatureMissing,   // no signature beside the list, or it could not be fetched
    SignatureWrong,     // a signature that is not the publisher's for this list
    OtherInstallation,  // made for another SKU, language or installed version
    Older,              // a sequence number below that of the last update applied
    Expired,            // its end date has come
    Incomplete,         // a claim a signed list must make is missing (sequence, end date, a file's SHA-256)
};

struct PatchEntry {
    PatchOp op = OpRun;
    std::string name;    // patch file name relative to baseUrl, or the local source of the local copies
    int32_t size = 0;    // exact length of the file to download
    uint32_t hash = 0;   // expected PatchHash of the downloaded file
    std::string target;  // destination of the copy operations; empty for the others
    std::string sha256;  // SHA-256 of the downloaded file, 64 lower-case hex digits; empty when not given

    bool operator==(const PatchEntry&) const = default;
};

// Whether the download fetches the entry's file ("local_copy" and "patch_self" have none).
bool IsDownloaded(PatchOp op);

// One line of the publisher's notes for the player ("@notes <language> <line>").
struct ReleaseNoteLine {
    std::string language;  // as the launcher names languages ("english"), lower case
    std::string text;      // UTF-8, possibly empty (a blank line)

    bool operator==(const ReleaseNoteLine&) const = default;
};

// What a publisher's list says it answers for, from its "@" comment lines (see PatchListText.h). Old
// readers skip these lines as comments; the signature covers them.
struct PatchListClaims {
    std::string sku;          // "@sku"
    std::string language;     // "@language"
    std::string fromVersion;  // "@from": the installed version the list updates
    std::string toVersion;    // "@to": the version it leaves, whose manifest has whole copies of the files
    bool hasSequence = false;
    uint32_t sequence = 0;             // "@sequence": grows with every list the publisher signs
    uint32_t expires = 0;              // "@expires" YYYY-MM-DD as YYYYMMDD; 0 when not given or not a date
    std::vector<std::string> mirrors;  // "@mirror": further bases of the same files, "/" appended, in order
    std::vector<ReleaseNoteLine> notes;  // "@notes": what the update brings, in the players' languages

    bool operator==(const PatchListClaims&) const = default;
};

struct PatchList {
    std::string baseUrl;  // line 1 with "/" appended
    std::vector<PatchEntry> entries;
    PatchListClaims claims;
    // Set by the reader when the publisher's key checked the list's signature and its claims; only such a
    // list moves the stored sequence number on.
    bool verified = false;
    // The SHA-256 of the list's bytes (hex), set by the reader: what a kept partial download of an
    // unsigned list is bound to.
    std::string digest;
    // Why the reader refused the list (RefusedPatchList); everything else of a refused list is left empty.
    ListRefusal refusal = ListRefusal::None;

    size_t Count() const { return entries.size(); }
    // The sum of every entry's size, whatever its operation (the download's progress total).
    uint32_t TotalSize() const;
    bool Contains(PatchOp op) const;
    // Where the files are fetched from, in order: baseUrl, then the mirrors.
    std::vector<std::string> Bases() const;
};
