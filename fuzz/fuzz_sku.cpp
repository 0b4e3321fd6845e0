// Any bytes as a SKU definition file's content, and any two texts as versions: the value found is a whole
// trimmed rest of a "set-exe " line within the limit, the version order is a strict order, and no version
// that is not a plain name is ever chosen from a file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "launcher/install/SkuContent.h"

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void CheckContent(std::string_view content) {
    std::string value;
    if (!FindSetExeValue(content, value)) return;
    FUZZ_CHECK(!value.empty() && value.size() <= kMaxSkuExeValueBytes);
    FUZZ_CHECK(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    FUZZ_CHECK(!IsWhite(value.back()));
    // The value stands in the content right after the keyword and its blank, in any letter case.
    const std::string line = Lower("set-exe " + value);
    FUZZ_CHECK(Lower(std::string(content)).find(line) != std::string::npos);
    // Adding a line of its own after the content never changes the first line's value.
    std::string longer(content.substr(0, content.find('\0')));
    longer += "\nset-exe other.exe";
    std::string again;
    FUZZ_CHECK(FindSetExeValue(longer, again) && again == value);
}

void CheckVersions(const uint8_t* data, size_t size) {
    std::wstring a, b;
    for (size_t i = 0; i + 1 < size; i += 2)
        (i < size / 2 ? a : b).push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    FUZZ_CHECK(!(SkuVersionLess(a, b) && SkuVersionLess(b, a)));
    FUZZ_CHECK(SkuVersionLess(a, b) || SkuVersionLess(b, a) || a == b);
    const std::wstring prefix = L"IVL3EP1_english";
    const std::wstring highest = ChooseHighestSkuVersion(
        a, prefix, {SkuDefFileName(L"IVL3EP1", L"english", b), SkuDefFileName(L"IVL3EP1", L"english", a)});
    // A version that is no plain name is passed over; the start stands as given.
    FUZZ_CHECK(highest == (b.empty() || !IsPlainName(b) || !SkuVersionLess(a, b) ? a : b));
    FUZZ_CHECK(highest == a || IsPlainName(highest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckContent(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckVersions(data, size);
    return 0;
}
