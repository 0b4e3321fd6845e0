// Any bytes as a patch list's path (wide text, two bytes a unit), as a definition file's content and as
// an "-applyPatch" argument: the path rules keep their promises, the line exchange round-trips, and the
// argument's parts are where the rule puts them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "launcher/update/list/UpdatePaths.h"

namespace {

std::wstring WideOf(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

bool StartsWithIgnoringAsciiCase(const std::wstring& text, const std::wstring& start) {
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (lower(text[i]) != lower(start[i])) return false;
    return true;
}

void CheckPath(const std::wstring& path) {
    const bool inside = StaysInsideInstallation(path);
    if (inside) {
        FUZZ_CHECK(!path.empty() && path.find(L':') == std::wstring::npos);
        FUZZ_CHECK(path.front() != L'\\' && path.front() != L'/');
        // A plain file below an inside path, or the path below a plain folder, is inside too.
        FUZZ_CHECK(StaysInsideInstallation(path + L"\\file.dat"));
        FUZZ_CHECK(StaysInsideInstallation(L"Data\\" + path));
    } else if (!path.empty() && path.front() != L'\\' && path.front() != L'/') {
        // Below a plain folder an outside path may at most climb back to the start.
        FUZZ_CHECK(!StaysInsideInstallation(L"Data\\..\\" + path));
    }
    // A device name in any part refuses the path.
    if (IsReservedDeviceName(path))
        FUZZ_CHECK(!StaysInsideInstallation(L"Data\\" + path) && !StaysInsideInstallation(path + L"\\x"));

    const std::wstring folder = L"C:\\Games\\Ivl3";
    const std::wstring full = folder + L"\\" + path;
    FUZZ_CHECK(IsBelowFolder(full, folder) == !path.empty());
    if (IsBelowFolder(path, folder)) FUZZ_CHECK(path.size() > folder.size() + 1 && path[folder.size()] == L'\\');
    FUZZ_CHECK(NamesDataStream(L"C:" + path) == (path.find(L':') != std::wstring::npos));
}

void CheckSkuLines(const std::string& bytes) {
    std::vector<std::string> lines;
    if (!ReadSkuLines(bytes, lines)) return;
    for (const std::string& line : lines)
        FUZZ_CHECK(line.size() <= kMaxSkuLineChars && line.find('\n') == std::string::npos);
    // What is written back reads as the same lines, and two exchanges undo each other.
    std::vector<std::string> again;
    FUZZ_CHECK(ReadSkuLines(JoinSkuLines(lines), again) && again == lines);
    if (SwapThirdAndFourthLines(again)) {
        FUZZ_CHECK(SwapThirdAndFourthLines(again) && again == lines);
    } else {
        FUZZ_CHECK(lines.size() < 4);
    }
}

void CheckLocalPatchName(const std::wstring& argument) {
    const std::wstring sku = L"IVL3EP1";
    std::wstring language;
    std::wstring version;
    if (!SplitLocalPatchName(argument, sku, language, version)) return;
    FUZZ_CHECK(StartsWithIgnoringAsciiCase(argument, sku + L"_"));
    FUZZ_CHECK(language.find(L'_') == std::wstring::npos && version.size() == 3);
    FUZZ_CHECK(argument.compare(sku.size() + 1, language.size() + 1 + 3, language + L"_" + version) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring wide = WideOf(data, size);
    CheckPath(wide);
    CheckSkuLines(std::string(reinterpret_cast<const char*>(data), size));
    CheckLocalPatchName(wide);
    CheckLocalPatchName(L"IVL3EP1_" + wide);
    return 0;
}
