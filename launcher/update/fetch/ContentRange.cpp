/*
 * Builds the Range request line, and checks a resumed answer's Content-Range by comparing it whole
 * with the one exact text expected.
 */
#include "launcher/update/fetch/ContentRange.h"

bool ContentRangeMatches(const std::string& header, uint64_t start, uint64_t size) {
    // With start 10 and size 100, the expected text is "bytes 10-99/100".
    if (size == 0 || start >= size) return false;
    const std::string expected =
        "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size);
    return header == expected;
}

std::string RangeRequestHeader(uint64_t start) {
    return "Range: bytes=" + std::to_string(start) + "-\r\n";
}
