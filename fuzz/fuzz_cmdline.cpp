// Any UTF-16 text as the process command line: the splitter stays inside the line, keeps to its token
// limit and leaves every token a zero-terminated text inside the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "launcher/app/LauncherApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<wchar_t> line;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;  // the process line ends at its first zero
        line.push_back(unit);
    }
    line.push_back(L'\0');
    const wchar_t* begin = line.data();
    const wchar_t* end = line.data() + line.size();

    LauncherApp app;
    app.SplitCommandLine(line.data());
    FUZZ_CHECK(app.argCount >= 1 && app.argCount <= kMaxArgs);
    FUZZ_CHECK(app.args[0] != nullptr && app.args[0][0] == L'\0');
    for (int i = 1; i < app.argCount; ++i) {
        FUZZ_CHECK(app.args[i] >= begin && app.args[i] < end);
        const wchar_t* p = app.args[i];
        while (p < end && *p != L'\0') ++p;
        FUZZ_CHECK(p < end);
    }
    app.GetGameArgumentLine();
    return 0;
}
