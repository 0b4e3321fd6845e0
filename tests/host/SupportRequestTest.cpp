// The update helper's command line: its own name, the launcher's path in quotes, the switches.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/CopyStart.h"
#include "support/HelperMessage.h"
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

// The launcher copy may run elevated: it gets the request to update and nothing else the user wrote.
TEST(SupportRequest, TheCopyGetsOnlyTheRequestToUpdate) {
    const struct {
        const wchar_t* switches;
        bool signedInstallation;
        const wchar_t* copySwitches;  // null: refused
    } cases[] = {
        {L"-update -getPatch -patchBase http://h/x", true, L"-update -getPatch -patchBase http://h/x"},
        {L"-update -getPatch -patchBase \"C:\\My Updates\" -logUpdate", true,
         L"-update -getPatch -patchBase \"C:\\My Updates\" -logUpdate"},
        // Unsigned, the copy takes the base the installer registered, not one from the command line.
        {L"-update -getPatch -patchBase C:\\Users\\Public\\x", false, L"-update -getPatch"},
        {L"  -getPatch\t-update  -logUpdate ", false, L"-update -getPatch -logUpdate"},
        // A network share is never a base for an elevated process: it would log on to that server.
        {L"-update -getPatch -patchBase \\\\server\\share", true, nullptr},
        {L"-update -getPatch -patchBase //server/share", true, nullptr},
        {L"-update -getPatch -patchBase \"\\\\server\\share\"", true, nullptr},
        {L"-update -getPatch -patchBase", true, nullptr},
        {L"-update -getPatch -patchBase -ui", true, nullptr},
        // Anything but an update: the game, the menu, another version, a local list, other switches.
        {L"-update -getPatch -ui", true, nullptr},
        {L"-update -getPatch -runver a\\..\\..\\x", true, nullptr},
        {L"-update -getPatch -applyPatch IVL3EP1_english_1.1.patchinfo", true, nullptr},
        // A check and repair of the installation is handed over too; one request at a time.
        {L"-update -verify -patchBase http://h/x -logUpdate", true,
         L"-update -verify -patchBase http://h/x -logUpdate"},
        {L"-verify -update", false, L"-update -verify"},
        // A script's run stays one.
        {L"-update -getPatch -quiet -logUpdate", false, L"-update -getPatch -logUpdate -quiet"},
        {L"-update -getPatch -Quiet", true, nullptr},
        {L"-update -getPatch -verify", true, nullptr},
        {L"-verify", true, nullptr},
        {L"-update -getPatch -updateX", true, nullptr},
        {L"-update -getPatch -LOGUPDATE", true, nullptr},
        {L"-update -getPatch \"quoted value\" -x", true, nullptr},
        {L"-update -getPatch \"never closed", true, nullptr},
        {L"-update", true, nullptr},
        {L"-getPatch -patchBase http://h/x", true, nullptr},
        {L"", true, nullptr},
    };
    for (const auto& c : cases) {
        std::wstring copySwitches;
        const bool accepted = CopySwitches(c.switches, c.signedInstallation, copySwitches);
        const std::string shown(c.switches, c.switches + std::wstring(c.switches).size());
        ASSERT_EQ(accepted, c.copySwitches != nullptr) << shown;
        if (accepted) {
            EXPECT_EQ(copySwitches, c.copySwitches) << shown;
            EXPECT_EQ(IsQuietRequest(copySwitches), copySwitches.ends_with(L" -quiet")) << shown;
        }
    }
}

// Windows resolves a file given to the shell through its type unless a class is named: the helper's
// ".dat" has no "runas" verb, so the start names the executable class, and the path is quoted.
TEST(SupportRequest, TheElevatedStartNamesTheExecutableClass) {
    const ElevatedStart start = ElevatedCopySideStart(L"C:\\Program Files\\Ironvale\\", L"-update -getPatch");
    EXPECT_EQ(start.verb, L"runas");
    EXPECT_EQ(start.fileClass, L"exefile");
    EXPECT_EQ(start.file, L"C:\\Program Files\\Ironvale\\LauncherSupport.dat");
    EXPECT_EQ(start.parameters, L"-copySide \"C:\\Program Files\\Ironvale\\IVL3EP1.exe\" -update -getPatch");
    EXPECT_EQ(start.directory, L"C:\\Program Files\\Ironvale\\");
    // What the elevated helper reads back is the request that was meant.
    SupportRequest request;
    ASSERT_TRUE(ReadSupportRequest(L"\"" + start.file + L"\" " + start.parameters, request));
    EXPECT_TRUE(request.copySide);
    EXPECT_EQ(request.launcherPath, L"C:\\Program Files\\Ironvale\\IVL3EP1.exe");
    EXPECT_EQ(request.switches, L"-update -getPatch");
}

// The helper's own messages, in the game's three languages; any other language reads English.
TEST(HelperMessages, EachMessageIsItsOwnInEveryLanguage) {
    const HelperMessage messages[] = {HelperMessage::ElevationFailed, HelperMessage::RequestRefused,
                                      HelperMessage::InstallationUnprotected};
    const wchar_t* languages[] = {L"english", L"german", L"french"};
    std::set<std::wstring> texts;
    for (HelperMessage message : messages) {
        for (const wchar_t* language : languages) {
            const std::wstring text = HelperMessageText(message, language);
            EXPECT_FALSE(text.empty());
            EXPECT_TRUE(texts.insert(text).second) << "a text is used twice";
        }
        EXPECT_EQ(HelperMessageText(message, L"GERMAN"), HelperMessageText(message, L"german"));
        EXPECT_EQ(HelperMessageText(message, L"klingon"), HelperMessageText(message, L"english"));
        EXPECT_EQ(HelperMessageText(message, L""), HelperMessageText(message, L"english"));
    }
    EXPECT_NE(HelperMessageCaption(L"french"), HelperMessageCaption(L"english"));
}

}  // namespace
