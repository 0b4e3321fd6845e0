// A script's run: "-getPatch -quiet" and "-verify -quiet" show no message box and no menu, also not in the
// copy that a hand-over brings up, and end with the exit code that says how the update went: 0 done or
// nothing to do, 1 failed, 2 handed over to a copy that replaces the launcher itself.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FileTree.h"

namespace {

// The copy a hand-over brings up ends after the launcher that waited for it; a menu it or the helper
// opened would show within this time.
constexpr DWORD kAfterEndMs = 3000;
// A copy that replaces the launcher runs on after the launcher that handed over has ended.
constexpr DWORD kCopyLimitMs = 30000;

enum class Served { Update, UpdateReplacingTheLauncher, NoPatchFile, NoServer };

struct QuietCase {
    const char* name;
    const wchar_t* windowsVersion;  // win7: every update is handed over to a copy
    Served served;
    int exitCode;
    bool updated;
};

std::string NameOfCase(const ::testing::TestParamInfo<QuietCase>& info) {
    return info.param.name;
}

bool AnyMenuOpens() {
    return WaitUntil([] { return FindWindowW(kMenuClass, nullptr) != nullptr; }, kAfterEndMs);
}

}  // namespace

class QuietUpdate : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietUpdate, ShowsNothingAndEndsWithItsCode) {
    const QuietCase& c = GetParam();
    FixtureInstallation fixture;
    HttpServedUpdate scene(fixture);
    ASSERT_TRUE(scene.Ready());
    LauncherWindowsVersion version(c.windowsVersion);
    UpdateSource update("IVL3EP1", "english", "1.0");
    if (c.served == Served::UpdateReplacingTheLauncher) update.AddLocal(OpPatchSelf, "launcher");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    ASSERT_TRUE(scene.Serve(update));
    if (c.served == Served::NoPatchFile) {
        ASSERT_TRUE(DeleteFileW(JoinPath(scene.Folder(), L"update-1.1.ivp").c_str()));
    }
    if (c.served == Served::NoServer)
        fixture.SetBaseUrl(WideAscii("http://127.0.0.1:" + std::to_string(LocalServer::UnusedPort())));

    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-getPatch -quiet", desk);
    ExpectQuietEnd(run.outcome, c.exitCode);
    EXPECT_FALSE(run.menuShown);
    if (c.served == Served::UpdateReplacingTheLauncher) {
        EXPECT_TRUE(WaitUntil([&] { return static_cast<bool>(IsUpdated11(fixture)); }, kCopyLimitMs))
            << "the copy did not finish the update";
    }
    EXPECT_FALSE(AnyMenuOpens()) << "a menu opened after a quiet run";
    desk.AnswerWaitingBoxes();
    EXPECT_TRUE(desk.Seen().empty()) << "a message box was shown: " << NarrowAscii(desk.Texts().front());
    EXPECT_TRUE(c.updated ? IsUpdated11(fixture) : IsUnchanged10(fixture));
}

INSTANTIATE_TEST_SUITE_P(
    Update, QuietUpdate,
    ::testing::Values(QuietCase{"HandedOverOnWindows7", L"win7", Served::Update, 0, true},
                      QuietCase{"InItsOwnProcessOnWindowsXp", L"winxp", Served::Update, 0, true},
                      QuietCase{"ReplacingTheLauncher", L"win7", Served::UpdateReplacingTheLauncher, kExitHandedOver,
                                true},
                      QuietCase{"FileMissingAfterTheHandOver", L"win7", Served::NoPatchFile, kExitUpdateFailed, false},
                      QuietCase{"FileMissingOnWindowsXp", L"winxp", Served::NoPatchFile, kExitUpdateFailed, false},
                      QuietCase{"ServerDown", L"win7", Served::NoServer, kExitUpdateFailed, false}),
    NameOfCase);

// A check that cannot be made (no manifest published for the installed version) fails without a word.
TEST(QuietVerify, ACheckThatCannotBeMadeFails) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    fixture.SetBaseUrl(served);

    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-verify -quiet", desk);
    ExpectQuietEnd(run.outcome, kExitUpdateFailed);
    EXPECT_FALSE(run.menuShown);
    EXPECT_TRUE(IsUnchanged10(fixture));
}
