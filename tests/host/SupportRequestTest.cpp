// The update helper's command line: its own name, the launcher's path in quotes, the switches.
#include <gtest/gtest.h>

#include <string>

#include "support/SupportRequest.h"

namespace {

TEST(SupportRequest, ReadsTheQuotedLauncherPathAndTheSwitches) {
    const struct {
        const wchar_t* line;
        bool valid;
        const wchar_t* launcherPath;
        const wchar_t* switches;
        bool copySide = false;
    } cases[] = {
        {L"LauncherSupport.dat -copySide \"C:\\IVL3EP1.exe\" -update", true, L"C:\\IVL3EP1.exe", L"-update", true},
        {L"LauncherSupport.dat -copySide\"C:\\IVL3EP1.exe\" -update", false, L"", L""},
        {L"LauncherSupport.dat -copySideX \"C:\\IVL3EP1.exe\"", false, L"", L""},
        {L"LauncherSupport.dat \"C:\\IVL3EP1.exe\" -copySide", true, L"C:\\IVL3EP1.exe", L"-copySide"},
        {L"LauncherSupport.dat \"C:\\Games\\IVL3EP1.exe\" -update -getPatch -patchBase http://h/x", true,
         L"C:\\Games\\IVL3EP1.exe", L"-update -getPatch -patchBase http://h/x"},
        {L"\"C:\\Program Files\\LauncherSupport.dat\"  \t\"C:\\Program Files\\IVL3EP1.exe\"", true,
         L"C:\\Program Files\\IVL3EP1.exe", L""},
        {L"LauncherSupport.dat \"a\"\t  -x \"quoted arg\"  ", true, L"a", L"-x \"quoted arg\"  "},
        {L"LauncherSupport.dat C:\\IVL3EP1.exe -update", false, L"", L""},
        {L"LauncherSupport.dat \"\" -update", false, L"", L""},
        {L"LauncherSupport.dat \"C:\\never closed", false, L"", L""},
        {L"\"LauncherSupport.dat", false, L"", L""},
        {L"", false, L"", L""},
    };
    for (const auto& c : cases) {
        SupportRequest request;
        ASSERT_EQ(ReadSupportRequest(c.line, request), c.valid) << static_cast<int>(std::wstring(c.line).size());
        if (!c.valid) continue;
        EXPECT_EQ(request.launcherPath, c.launcherPath);
        EXPECT_EQ(request.switches, c.switches);
        EXPECT_EQ(request.copySide, c.copySide);
    }
}

}  // namespace
