/*
 * Ties a partial download to the list entry it belongs to. PartialBinding builds the identity
 * text, and FormatPartialRecord and ParsePartialRecord turn a binding and a size into the record's
 * text and back. ResumeOffset chooses where a kept partial file continues. A text parses only with
 * the exact header line, a non-empty binding line and a size line of plain digits.
 */
#include "launcher/update/download/PartialRecord.h"

#include <cstdio>

#include "launcher/update/list/PatchHash.h"

namespace {

constexpr char kRecordHeader[] = "ivl3 partial 1\n";

bool IsDecimal(const std::string& text) {
    // At most 19 digits, which always fit in 64 bits, so the stoull below cannot overflow.
    if (text.empty() || text.size() > 19) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string PartialBinding(const PatchList& list, size_t index) {
    const PatchEntry& entry = list.entries[index];
    if (list.verified && !entry.sha256.empty()) return "sha256 " + entry.sha256;
    char hash[16] = {};
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(entry.hash));
    return "list " + list.digest + " " + std::to_string(index) + " " + hash + " " + entry.name;
}

std::string FormatPartialRecord(const PartialRecord& record) {
    return kRecordHeader + record.binding + "\nsize " + std::to_string(record.size) + "\n";
}

std::optional<PartialRecord> ParsePartialRecord(const std::string& text) {
    const std::string header = kRecordHeader;
    if (text.compare(0, header.size(), header) != 0) return std::nullopt;
    const size_t bindingEnd = text.find('\n', header.size());
    if (bindingEnd == std::string::npos || bindingEnd == header.size()) return std::nullopt;
    const std::string sizeLine = text.substr(bindingEnd + 1);
    // The shortest size line is "size 0\n", 7 characters. The number drops "size " and the final
    // newline, so any further line left in it fails the digit check.
    if (sizeLine.size() < 7 || sizeLine.compare(0, 5, "size ") != 0 || sizeLine.back() != '\n') return std::nullopt;
    const std::string number = sizeLine.substr(5, sizeLine.size() - 6);
    if (!IsDecimal(number)) return std::nullopt;
    PartialRecord record;
    record.binding = text.substr(header.size(), bindingEnd - header.size());
    record.size = std::stoull(number);
    return record;
}

uint64_t ResumeOffset(uint64_t partSize, uint64_t entrySize) {
    if (partSize > entrySize || entrySize == 0) return 0;
    // With entrySize 10 and partSize 10, lastByteStart and kept are both 9. Kept is then cut down
    // to a multiple of kPatchHashBlock, so byte 9 is always fetched again.
    const uint64_t lastByteStart = entrySize - 1;
    const uint64_t kept = partSize < lastByteStart ? partSize : lastByteStart;
    return kept - kept % kPatchHashBlock;
}
