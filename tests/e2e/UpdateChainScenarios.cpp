// Several updates in one run, and the question that covers them: from 1.0 the launcher takes 1.1 and then
// 1.2 in one "-getPatch" (each list is asked for once the one before it is installed); the menu's question
// names the last version, the size of every file on the way and the publisher's notes in the player's
// language; an update further on that fails leaves a whole 1.1 and says so. Windows XP mode keeps the update
// in the launcher's own process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/platform/Utf8.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/update/flow/UpdateOffer.h"
#include "launcher/update/list/PatchListText.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FileTree.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

constexpr int kCheckForUpdatesButton = 2101;

// Clicks the menu's update check once and closes the menu when it is back after the first message.
ProgramOutcome CheckFromTheMenu(const FixtureInstallation& fixture, BoxDesk& desk, bool& menuBack) {
    bool asked = false;
    ProgramStart start = UpdateStart(fixture, L"-ui");
    start.whileRunning = [&](DWORD processId) {
        HWND menu = TopWindowOf(processId, kMenuClass);
        if (menu != nullptr && !asked) {
            asked = true;
            PostClick(ControlOf(menu, kCheckForUpdatesButton));
        } else if (menu != nullptr && !desk.Seen().empty() && !menuBack) {
            menuBack = true;
            PostClose(menu);
        }
        return true;
    };
    return RunProgram(start, desk);
}

// The paths the server was asked for.
size_t RequestsOf(LocalServer& server, const std::string& name) {
    size_t count = 0;
    for (const std::string& line : server.Requests())
        if (line.find(" /" + name + " ") != std::string::npos) ++count;
    return count;
}

}  // namespace

// An installation of 1.0 whose server offers 1.0 to 1.1 and 1.1 to 1.2.
class UpdateChain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.Ready());
        ASSERT_TRUE(scene.Serve(Update10To11()));
        ASSERT_TRUE(scene.Serve(Update11To12()));
    }

    FixtureInstallation fixture;
    HttpServedUpdate scene{fixture};
    LauncherWindowsVersion xp{L"winxp"};
};

TEST_F(UpdateChain, TakesEveryUpdateOnTheWayInOneRun) {
    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, TableText(L"english", "Launcher:Caption"),
                     TableText(L"english", "Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated12(fixture));
    EXPECT_EQ(RequestsOf(scene.Server(), "ivl3ep1_english_1.0.patchinfo"), 1u);
    EXPECT_EQ(RequestsOf(scene.Server(), "ivl3ep1_english_1.1.patchinfo"), 1u);
    EXPECT_EQ(RequestsOf(scene.Server(), "ivl3ep1_english_1.2.patchinfo"), 1u) << "the newest version's list";
}

TEST_F(UpdateChain, AFailureFurtherOnLeavesTheVersionReachedAndSaysSo) {
    ASSERT_TRUE(DeleteFileW(JoinPath(scene.Folder(), L"update-1.2.ivp").c_str()));

    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    std::vector<std::wstring> texts;
    for (const SeenBox& box : run.outcome.boxes) texts.push_back(box.text);
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{TableTextAbout(L"english", "PatchGet:UpdateStoppedAt", L"1.1"),
                                         TableTextAbout(L"english", "PatchGet:UpdateFileMissing", L"update-1.2.ivp")}));
    EXPECT_EQ(run.outcome.exitCode, kExitUpdateFailed);
    EXPECT_TRUE(IsUpdated11(fixture)) << "the first update must stay whole";
}

// The question in the player's language: the version at the end of the way, the size of both patch files
// and each list's notes for that language (with a letter beyond ASCII), never the other language's.
class UpdateQuestion : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(UpdateQuestion, NamesTheLastVersionTheWholeSizeAndTheNotes) {
    const std::wstring language = GetParam();
    const std::string language8(language.begin(), language.end());
    FixtureInstallation fixture;
    HttpServedUpdate scene(fixture);
    ASSERT_TRUE(scene.Ready());
    if (language != L"english") {
        fixture.AddLanguage(language);
        fixture.AddGameVersion(L"1.0", language);
        fixture.SetUserLanguage(language);
    }
    LauncherWindowsVersion xp(L"winxp");
    UpdateSource first("IVL3EP1", language8, "1.0");
    first.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    first.SetToVersion("1.1");
    first.AddNote("english", "Archers shoot further");
    first.AddNote("german",
                  "Bogensch\xC3\xBCtzen schie\xC3\x9F"
                  "en weiter");
    UpdateSource second("IVL3EP1", language8, "1.1");
    second.AddTreePatch("update-1.2.ivp", UpdatedFiles11(), UpdatedFiles12());
    second.SetToVersion("1.2");
    second.AddNote("english", "Knights cost less");
    second.AddNote("english", "");
    second.AddNote("english", "Faster loading");
    second.AddNote("german", "Ritter kosten weniger");
    ASSERT_TRUE(scene.Serve(first));
    ASSERT_TRUE(scene.Serve(second));
    const std::string base = scene.Server().BaseUrl();
    const uint64_t bytes = DownloadBytesOf(first, base) + DownloadBytesOf(second, base);
    const std::string notes = language == L"english" ? "Archers shoot further\n\nKnights cost less\n\nFaster loading"
                                                     : "Bogensch\xC3\xBCtzen schie\xC3\x9F"
                                                       "en weiter\n\nRitter kosten weniger";
    const std::wstring offer =
        FormatText(TableText(language, "PatchGet:UpdateOffer").c_str(), {L"1.2", Utf8ToUtf16(SizeText(bytes))}) +
        L"\n\n" + TableText(language, "PatchGet:UpdateNotes") + L"\n" + Utf8ToUtf16(notes);

    BoxDesk desk([&](const SeenBox& box) { return box.text == offer ? IDNO : AnswerOkButNeverRestart(box); });
    bool closed = false;
    const ProgramOutcome outcome = CheckFromTheMenu(fixture, desk, closed);
    ExpectOneMessage(outcome, TableText(language, "Launcher:Caption"), offer, 0);
    EXPECT_TRUE(closed) << "the menu did not come back after No";
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"patches"))) << "something was downloaded";
    EXPECT_TRUE(IsUnchanged10(fixture));
}

INSTANTIATE_TEST_SUITE_P(Update, UpdateQuestion, ::testing::Values(L"english", L"german"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return std::string(info.param[0] == L'e' ? "English" : "German");
                         });

// An installation on a drive of 64 MB that the test scripts mount for it: an update whose files would not
// fit is refused before the question, naming what it needs and what is free, and nothing is downloaded.
TEST(UpdateDiskSpace, AnUpdateTheDriveCannotHoldIsRefusedBeforeTheQuestion) {
    const std::wstring letter = Environment(L"IVL3_SMALL_DRIVE_LETTER");
    if (letter.empty()) GTEST_SKIP() << "no small drive: scripts/wine-env.sh mounts one only where it may (root)";
    FixtureInstallation fixture(letter + L":\\");
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    // Served from the build's folder: only the installation is on the small drive.
    ScenarioFolder served;
    LocalServer server(ServerKind::Http, served.Path());
    ASSERT_TRUE(server.Running());
    UpdateSource update = Update10To11();
    update.AddFile(OpCopy, "intro.bik", GameData(64 * 1024 * 1024, 5), "Data\\intro.bik");
    ASSERT_TRUE(update.Publish(served.Path(), server.BaseUrl()));
    fixture.SetBaseUrl(WideAscii(server.BaseUrl()));
    const uint64_t needed = DownloadBytesOf(update, server.BaseUrl());

    BoxDesk desk;
    bool menuBack = false;
    const ProgramOutcome outcome = CheckFromTheMenu(fixture, desk, menuBack);
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExW((letter + L":\\").c_str(), &free, nullptr, nullptr));
    ASSERT_LT(free.QuadPart, needed) << "the drive is larger than the test needs";
    const std::wstring text = FormatText(TableText(L"english", "PatchGet:NotEnoughDiskSpace").c_str(),
                                         {Utf8ToUtf16(SizeText(needed)), Utf8ToUtf16(SizeText(free.QuadPart))});
    ExpectOneMessage(outcome, TableText(L"english", "Launcher:Caption"), text, 0);
    EXPECT_TRUE(menuBack) << "the menu did not come back";
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"patches"))) << "something was downloaded";
    EXPECT_TRUE(IsUnchanged10(fixture));
}
