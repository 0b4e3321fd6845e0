// Any bytes as a patch list: the reading ends with one of the four results, every entry holds a known
// operation and fields without separators, and a list is available only with entries after a base.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "launcher/update/list/PatchListText.h"

namespace {

int traceCount = 0;

void CountTrace(const std::string& text) {
    FUZZ_CHECK(!text.empty());
    ++traceCount;
}

bool HasBlankEnds(const std::string& text) {
    if (text.empty()) return false;
    const char first = text.front();
    const char last = text.back();
    return first == ' ' || first == '\t' || last == ' ' || last == '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PatchList list;
    traceCount = 0;
    const PatchListResult result = ParsePatchListText(list, data, size, CountTrace);
    FUZZ_CHECK(result >= NoPatchList && result <= PatchesAvailable);
    FUZZ_CHECK(traceCount <= 1);
    if (size == 0) FUZZ_CHECK(result == NoPatchList && list.baseUrl.empty());
    if (result == PatchesAvailable) {
        FUZZ_CHECK(!list.entries.empty());
        FUZZ_CHECK(!list.baseUrl.empty() && list.baseUrl.back() == '/' && list.baseUrl.front() != '<');
    }
    // At most one entry per line after line 1.
    FUZZ_CHECK(list.entries.size() <= static_cast<size_t>(kMaxPatchListLines));
    for (const PatchEntry& entry : list.entries) {
        FUZZ_CHECK(entry.op >= OpRun && entry.op <= OpLocalCopySku);
        FUZZ_CHECK(entry.name.find('|') == std::string::npos && entry.target.find('|') == std::string::npos);
        FUZZ_CHECK(entry.name.find(';') == std::string::npos && entry.name.find('\n') == std::string::npos);
        FUZZ_CHECK(!HasBlankEnds(entry.name) && !HasBlankEnds(entry.target));
    }
    (void)list.TotalSize();
    return 0;
}
