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
};

struct PatchEntry {
    PatchOp op = OpRun;
    std::string name;    // patch file name relative to baseUrl, or the local source of the local copies
    int32_t size = 0;    // exact length of the file to download
    uint32_t hash = 0;   // expected PatchHash of the downloaded file
    std::string target;  // destination of the copy operations; empty for the others
};

struct PatchList {
    std::string baseUrl;  // line 1 with "/" appended
    std::vector<PatchEntry> entries;

    size_t Count() const { return entries.size(); }
    // The sum of every entry's size, whatever its operation (the download's progress total).
    uint32_t TotalSize() const;
    bool Contains(PatchOp op) const;
};
