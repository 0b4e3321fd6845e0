// SKU definition files on the real file system of the test prefix: a fresh folder is the current folder and
// the launcher's folder of each test.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/launch/SkuFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// Returns the empty string when the call fails or the path would not fit, since the function then
// reports the size it needs, which is MAX_PATH or more.
std::wstring CurrentFolder() {
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : L"";
}

std::wstring Sku() {
    return TheProductSettings().GetSku();
}
std::wstring Language() {
    return TheProductSettings().GetLanguage();
}
// Gives a language that is never the current one: "german", or "french" when the current language
// is already "german".
std::wstring OtherLanguage() {
    return Language() == L"german" ? L"french" : L"german";
}
// Builds "<SKU>_<language>_<version>.SkuDef"; with language "german" and version "1.2" it ends in
// "_german_1.2.SkuDef".
std::wstring DefName(const std::wstring& language, const std::wstring& version) {
    return Sku() + L"_" + language + L"_" + version + L".SkuDef";
}
std::wstring DefName(const std::wstring& version) {
    return DefName(Language(), version);
}

// The folder is the current folder and launcherDir for the test; both, and gameArgs, are put back after.
class SkuFilesTest : public ::testing::Test {
protected:
    // The three values are saved before anything changes, so TearDown can put them back even when
    // a later assertion stops SetUp.
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        savedCurrent_ = CurrentFolder();
        savedLauncherDir_ = TheApp().launcherDir;
        savedArgs_ = TheApp().gameArgs;
        ASSERT_TRUE(SetCurrentDirectoryW(folder_.Path().c_str()));
        // Set without a trailing backslash, so the path tests see the separator being added.
        TheApp().launcherDir = folder_.Path();
        // A known argument list, so each test can tell whether a lookup appended "-config" or left
        // the list alone.
        TheApp().gameArgs = {L"-quickstart"};
    }
    void TearDown() override {
        SetCurrentDirectoryW(savedCurrent_.c_str());
        TheApp().launcherDir = savedLauncherDir_;
        TheApp().gameArgs = savedArgs_;
    }
    // The file lands in the folder that is both current and the launcher's, under the current SKU
    // and language.
    bool WriteDef(const std::wstring& version, const std::string& content) const {
        return folder_.WriteFile(DefName(version), content);
    }

    TempFolder folder_;

private:
    std::wstring savedCurrent_;
    std::wstring savedLauncherDir_;
    std::vector<std::wstring> savedArgs_;
};

// Versions are compared as text, not as numbers: "1.9" beats "1.10" and "2.0" beats "10.0". The
// default is returned when no file is greater, so a lone "0.5" or an empty folder gives "1.0".
TEST_F(SkuFilesTest, HighestVersionIsTheGreatestText) {
    struct Case {
        std::vector<std::wstring> versions;
        const wchar_t* expected;
    } cases[] = {
        {{L"1.0", L"1.1", L"1.2"}, L"1.2"},
        {{L"1.9", L"1.10"}, L"1.9"},
        {{L"10.0", L"2.0"}, L"2.0"},
        {{L"0.5"}, L"1.0"},
        {{}, L"1.0"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh current folder, so files of earlier cases cannot count.
        TempFolder current;
        ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
        for (const std::wstring& version : c.versions)
            ASSERT_TRUE(current.WriteFile(DefName(version), std::string("set-exe game.exe")));
        EXPECT_EQ(FindHighestSkuVersion(L"1.0", nullptr), c.expected) << c.versions.size();
        // The case's folder stops being current before it goes out of scope at the end of the
        // iteration.
        ASSERT_TRUE(SetCurrentDirectoryW(folder_.Path().c_str()));
    }
}

// A file of another language is invisible to both lookups, and a failed FindSkuExecutable leaves
// the path and the arguments untouched.
TEST_F(SkuFilesTest, AnotherLanguagesFileIsNotUsed) {
    ASSERT_TRUE(folder_.WriteFile(DefName(OtherLanguage(), L"1.2"), std::string("set-exe game.exe")));
    EXPECT_EQ(FindHighestSkuVersion(L"1.0", nullptr), L"1.0");
    std::wstring gamePath = L"unchanged";
    EXPECT_FALSE(FindSkuExecutable(L"1.0", gamePath));
    EXPECT_EQ(gamePath, L"unchanged");
    EXPECT_EQ(TheApp().gameArgs, std::vector<std::wstring>{L"-quickstart"});
    // Named by the caller, that language's files count.
    EXPECT_EQ(FindHighestSkuVersion(L"0.0", OtherLanguage().c_str()), L"1.2");
}

// A folder with a definition name counts as version 1.5. A file with an empty version does not
// count, and neither does one with a ".bak" suffix or another SKU prefix. So 1.5 wins over the
// default "1.0" and over the empty default.
TEST_F(SkuFilesTest, EveryMatchCountsButAnEmptyVersion) {
    ASSERT_TRUE(folder_.MakeFolder(DefName(L"1.5")));
    ASSERT_TRUE(folder_.WriteFile(DefName(L""), std::string("set-exe game.exe")));
    ASSERT_TRUE(folder_.WriteFile(Sku() + L"_" + Language() + L"_1.9.SkuDef.bak", std::string("x")));
    ASSERT_TRUE(folder_.WriteFile(L"other_" + Language() + L"_1.8.SkuDef", std::string("x")));
    EXPECT_EQ(FindHighestSkuVersion(L"1.0", nullptr), L"1.5");
    EXPECT_EQ(FindHighestSkuVersion(L"", nullptr), L"1.5");
}

// Version 1.3 lies only in the launcher folder and is ignored; the 1.1 in the current folder is
// found.
TEST_F(SkuFilesTest, OnlyTheCurrentFolderIsSearched) {
    TempFolder current;
    ASSERT_TRUE(current.WriteFile(DefName(L"1.1"), std::string("set-exe game.exe")));
    ASSERT_TRUE(WriteDef(L"1.3", "set-exe game.exe"));
    ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
    EXPECT_EQ(FindHighestSkuVersion(L"1.0", nullptr), L"1.1");
}

// The test expects one backslash to be added when launcherDir lacks it, and none when it already
// ends with one.
TEST_F(SkuFilesTest, DefinitionPathLiesInTheLauncherFolder) {
    EXPECT_EQ(GetSkuDefPath(L"1.2"), folder_.Path() + L"\\" + DefName(L"1.2"));
    TheApp().launcherDir = L"C:\\Games\\Ironvale\\";
    EXPECT_EQ(GetSkuDefPath(L"1.0"), L"C:\\Games\\Ironvale\\" + DefName(L"1.0"));
}

// The cases show that the directive is matched regardless of case and surrounding blanks are
// trimmed. Only the first set-exe counts. Relative values are resolved against the launcher folder
// with "." and ".." collapsed, and absolute values are only normalized.
TEST_F(SkuFilesTest, ProgramIsResolvedAgainstTheLauncherFolder) {
    const std::wstring parent = folder_.Path().substr(0, folder_.Path().find_last_of(L'\\'));
    struct Case {
        const char* content;
        std::wstring expected;
    } cases[] = {
        {"  SET-EXE RetailExe\\1.2\\game.exe  ", folder_.Path() + L"\\RetailExe\\1.2\\game.exe"},
        {"\r\n[notes]\r\nset-exe ..\\Base\\game.exe\r\nset-exe other.exe\r\n", parent + L"\\Base\\game.exe"},
        {"set-exe .\\a\\.\\b\\..\\game.exe", folder_.Path() + L"\\a\\game.exe"},
        {"set-exe C:\\Games\\Old\\..\\Ironvale\\game.exe", L"C:\\Games\\Ironvale\\game.exe"},
        {"set-exe D:\\game.exe\n", L"D:\\game.exe"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteDef(L"1.2", c.content));
        // Reset each round, because every success appends its "-config" argument.
        TheApp().gameArgs = {L"-quickstart"};
        std::wstring gamePath;
        ASSERT_TRUE(FindSkuExecutable(L"1.2", gamePath)) << c.content;
        EXPECT_EQ(gamePath, c.expected) << c.content;
        // The program need not exist; the definition file is named inside quotes even without blanks.
        const std::vector<std::wstring> expectedArgs = {L"-quickstart", L"-config \"" + GetSkuDefPath(L"1.2") + L"\""};
        EXPECT_EQ(TheApp().gameArgs, expectedArgs) << c.content;
    }
}

// Each of these fails and leaves the path and the arguments untouched: a missing file, an empty
// file, a file without the directive, a directive with no value or a tab before its value, a file
// whose first value is overlong, and a folder at the definition name.
TEST_F(SkuFilesTest, NoProgramLeavesArgumentsAlone) {
    struct Case {
        const wchar_t* version;
        const char* content;  // none: no file of that version
    } cases[] = {
        {L"1.1", nullptr},
        {L"1.2", ""},
        {L"1.3", "\r\n\r\nrem nothing here\n\n"},
        {L"1.4", "set-exe\r\n"},
        {L"1.5", "set-exe\tgame.exe\n"},
    };
    // The short second value must not rescue the overlong first one.
    const std::string overlong = "set-exe " + std::string(260, 'g') + "\r\nset-exe short.exe";
    for (const Case& c : cases) {
        if (c.content) {
            ASSERT_TRUE(WriteDef(c.version, c.content));
        }
    }
    ASSERT_TRUE(WriteDef(L"1.6", overlong));
    ASSERT_TRUE(folder_.MakeFolder(DefName(L"1.7")));
    std::vector<const wchar_t*> versions = {L"1.6", L"1.7"};
    for (const Case& c : cases) versions.push_back(c.version);
    for (const wchar_t* version : versions) {
        std::wstring gamePath = L"unchanged";
        EXPECT_FALSE(FindSkuExecutable(version, gamePath)) << version;
        EXPECT_EQ(gamePath, L"unchanged") << version;
        EXPECT_EQ(TheApp().gameArgs, std::vector<std::wstring>{L"-quickstart"}) << version;
    }
}

// A version from the command line or a replay names a definition file of the launcher's folder and
// nothing else: each form below reaches a definition file that exists (through a folder, a stream, a
// device), and none is read.
TEST_F(SkuFilesTest, AVersionThatIsNoPlainNameNamesNoFile) {
    // These files sit where the unusual versions below could lead. For example, "..\\..\\1.2"
    // gives "<SKU>_<language>_..\\..\\1.2.SkuDef", which collapses to the plain "1.2.SkuDef"
    // beside the real definition.
    ASSERT_TRUE(folder_.MakeFolder(DefName(L"x")));
    ASSERT_TRUE(folder_.WriteFile(DefName(L"x") + L"\\1.2.SkuDef", std::string("set-exe game.exe\r\n")));
    ASSERT_TRUE(folder_.WriteFile(L"1.2.SkuDef", std::string("set-exe game.exe\r\n")));
    ASSERT_TRUE(WriteDef(L"1.2", "set-exe game.exe\r\n"));
    const wchar_t* versions[] = {L"x\\1.2", L"x/1.2", L"x\\..\\1.2", L"..\\..\\1.2", L"1.2:stream", L"1.*", L"NUL",
                                 L"", L" 1.2"};
    for (const wchar_t* version : versions) {
        std::wstring gamePath = L"unchanged";
        EXPECT_FALSE(FindSkuExecutable(version, gamePath)) << version;
        EXPECT_EQ(gamePath, L"unchanged") << version;
        EXPECT_EQ(TheApp().gameArgs, std::vector<std::wstring>{L"-quickstart"}) << version;
    }
    std::wstring gamePath;
    // The rejections above come from the version's form, not from a broken 1.2 file.
    EXPECT_TRUE(FindSkuExecutable(L"1.2", gamePath));  // the plain name still finds its file
}

// The value's bytes are text of the system code page.
TEST_F(SkuFilesTest, ValueIsConvertedFromTheCodePage) {
    ASSERT_TRUE(WriteDef(L"2.0", "set-exe Spiel\xE9\\game.exe"));
    std::wstring gamePath;
    ASSERT_TRUE(FindSkuExecutable(L"2.0", gamePath));
    wchar_t letter = 0;
    // The expected character comes from the same byte under the system code page, so the check
    // holds whichever code page is active.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE9", 1, &letter, 1), 1);
    EXPECT_EQ(gamePath, folder_.Path() + L"\\Spiel" + letter + L"\\game.exe");
}

}  // namespace
