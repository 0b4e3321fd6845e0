// Any bytes as the update helper's command line (wide text, two bytes a unit): a request read from it
// names a launcher path without quotes, and the line rebuilt from the request reads the same again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "support/SupportRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring line;
    for (size_t i = 0; i + 1 < size; i += 2) line.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    SupportRequest request;
    if (!ReadSupportRequest(line, request)) return 0;
    FUZZ_CHECK(!request.launcherPath.empty() && request.launcherPath.find(L'"') == std::wstring::npos);
    FUZZ_CHECK(request.switches.empty() || (request.switches[0] != L' ' && request.switches[0] != L'\t'));
    SupportRequest again;
    const std::wstring rebuilt = L"LauncherSupport.dat \"" + request.launcherPath + L"\" " + request.switches;
    FUZZ_CHECK(ReadSupportRequest(rebuilt, again));
    FUZZ_CHECK(again.launcherPath == request.launcherPath && again.switches == request.switches);
    return 0;
}
