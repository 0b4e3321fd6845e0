// Any bytes as a CSF file: the launcher's reader stays inside them and its table is sorted and within the
// limits; a file the tools read in full writes back to bytes the launcher reads the same way, and its
// readable source form reads back to the same records.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "launcher/text/CsfTextFile.h"
#include "tools/CsfSource.h"

namespace {

bool SameEntries(const std::vector<CsfEntry>& a, const std::vector<CsfEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].label != b[i].label || a[i].text != b[i].text) return false;
    }
    return true;
}

void CheckTable(const std::vector<CsfEntry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].label.size() <= kCsfMaxLabelBytes);
        FUZZ_CHECK(entries[i].label.find('\0') == std::string::npos);
        FUZZ_CHECK(entries[i].text.size() <= kCsfMaxTextUnits);
        for (wchar_t unit : entries[i].text) FUZZ_CHECK(unit != 0 && unit != 0xFFFF);
        if (i > 0) FUZZ_CHECK(CompareLabels(entries[i - 1].label, entries[i].label) <= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CsfEntry> entries;
    const bool parsed = ParseCsf(data, size, entries);
    FUZZ_CHECK(parsed == !entries.empty());
    CheckTable(entries);

    std::vector<CsfRecord> records;
    std::string problem;
    if (!ParseCsfRecords(data, size, records, &problem)) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    const std::vector<uint8_t> written = WriteCsf(records);
    std::vector<CsfRecord> reread;
    FUZZ_CHECK(ParseCsfRecords(written.data(), written.size(), reread));
    FUZZ_CHECK(records == reread);
    std::vector<CsfEntry> rewrittenEntries;
    ParseCsf(written.data(), written.size(), rewrittenEntries);
    FUZZ_CHECK(SameEntries(entries, rewrittenEntries));

    std::vector<CsfRecord> fromSource;
    CsfSourceError error;
    FUZZ_CHECK(ParseCsfSource(WriteCsfSource(records), fromSource, error));
    FUZZ_CHECK(records == fromSource);
    return 0;
}
