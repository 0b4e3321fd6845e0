// Any text as a translated format: the formatter reads only what it is given and keeps to its buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "launcher/text/MessageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t maxChars = data[0];
    std::wstring format;
    for (size_t i = 1; i + 1 < size; i += 2) format.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const std::wstring text = FormatText(format.c_str(), {L"text", 42, 7u, -3LL}, maxChars);
    if (maxChars != 0) FUZZ_CHECK(text.size() < maxChars);
    const std::wstring none = FormatText(format.c_str(), {});
    // With no arguments nothing is substituted: the result is the format with %% made single.
    FUZZ_CHECK(none.size() <= format.size());
    return 0;
}
