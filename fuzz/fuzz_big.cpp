// Any bytes as a BIG archive's start: the directory reader stays inside the directory bytes, never reads
// more entries than stated, and leaves them folded and sorted.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "launcher/files/BigArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BigHeader header = ParseBigHeader(data, size);
    if (!header.valid) return 0;
    // The directory as the archive reader takes it, when the bytes hold all of it; else whatever is there,
    // in its own allocation so that a read past it is caught.
    const size_t wanted = header.headerSize >= 16 ? header.headerSize - 16u : 0u;
    const size_t available = size - 16;
    const std::vector<uint8_t> directory(data + 16, data + 16 + (wanted < available ? wanted : available));
    const std::vector<BigEntry> entries = ParseBigDirectory(directory.data(), directory.size(), header.entryCount);
    FUZZ_CHECK(entries.size() <= header.entryCount);
    FUZZ_CHECK(entries.size() * 9 <= directory.size());  // every entry takes at least 8 bytes and a terminator
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(FoldArchiveName(entries[i].name) == entries[i].name);
        FUZZ_CHECK(entries[i].name.find(L'\0') == std::wstring::npos);
        if (i > 0) FUZZ_CHECK(!(entries[i].name < entries[i - 1].name));
    }
    return 0;
}
