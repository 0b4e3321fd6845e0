// Any text as a string-table source: it either fails with a line number or gives records that write back
// to a source and to CSF bytes that both read back to the same records.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "launcher/text/CsfTextFile.h"
#include "tools/CsfSource.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::vector<CsfRecord> records;
    CsfSourceError error;
    if (!ParseCsfSource(source, records, error)) {
        FUZZ_CHECK(error.line >= 1 && !error.message.empty() && records.empty());
        return 0;
    }
    std::vector<CsfRecord> again;
    FUZZ_CHECK(ParseCsfSource(WriteCsfSource(records), again, error));
    FUZZ_CHECK(records == again);
    const std::vector<uint8_t> bytes = WriteCsf(records);
    std::vector<CsfRecord> read;
    FUZZ_CHECK(ParseCsfRecords(bytes.data(), bytes.size(), read));
    FUZZ_CHECK(records == read);
    return 0;
}
