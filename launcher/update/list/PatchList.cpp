/*
 * Queries on a parsed patch list: the size total, operation lookup, which operations download, and
 * the ordered fetch bases.
 */
#include "launcher/update/list/PatchList.h"

uint32_t PatchList::TotalSize() const {
    uint32_t total = 0;
    for (const PatchEntry& entry : entries) total += static_cast<uint32_t>(entry.size);
    return total;
}

bool PatchList::Contains(PatchOp op) const {
    for (const PatchEntry& entry : entries)
        if (entry.op == op) return true;
    return false;
}

bool IsDownloaded(PatchOp op) {
    return op != OpLocalCopy && op != OpPatchSelf;
}

std::vector<std::string> PatchList::Bases() const {
    // The list's own base is placed first, ahead of every mirror.
    std::vector<std::string> bases{baseUrl};
    bases.insert(bases.end(), claims.mirrors.begin(), claims.mirrors.end());
    return bases;
}
