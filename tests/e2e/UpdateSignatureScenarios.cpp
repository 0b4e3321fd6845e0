// An installation that carries the publisher's key takes only signed updates: a correctly signed one is
// applied; a list or a file changed after signing, or one without its signature, is refused before
// anything is run or applied. The updates come from nginx; Windows XP mode keeps them in the launcher's
// own process.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FileTree.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/win/support/TestSigning.h"

namespace {

std::wstring English(const char* label) { return TableText(L"english", label); }

struct SignatureCase {
    const char* name;
    ListFault listFault;
    FileFault fileFault;  // of the patch file, the second entry
    const char* message;  // empty: the update is applied
    bool menuAfter;       // a refused list ends the launcher, a refused download returns to the menu
};

std::string NameOfCase(const ::testing::TestParamInfo<SignatureCase>& info) { return info.param.name; }

// The recorder double as the update's first entry, a program to run: when it ran, it left its log beside
// the stored file.
std::vector<uint8_t> RecorderProgram() {
    std::string bytes;
    EXPECT_TRUE(ReadBytes(BuildPath(L"tests\\doubles\\recorder.exe"), bytes)) << "the recorder is not built";
    return {bytes.begin(), bytes.end()};
}

}  // namespace

class SignedUpdate : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignedUpdate, IsAppliedOnlyWhenEverySignatureHolds) {
    const SignatureCase& c = GetParam();
    TestSigningKey key;
    ASSERT_TRUE(key.Create());
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    fixture.InstallPublisherKey(key.PublicKeyDer());
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(ServerKind::Http, served);
    ASSERT_TRUE(server.Running());

    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRun, "setup-helper.exe", RecorderProgram());
    update.AddTreePatch("update-1.1.rtp", InstalledFiles10(), UpdatedFiles11(), c.fileFault);
    update.SetListFault(c.listFault);
    update.SignWith([&](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    ASSERT_TRUE(update.Publish(served, server.BaseUrl()));
    fixture.SetBaseUrl(WideAscii(server.BaseUrl()));

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    const bool applies = c.message[0] == '\0';
    const std::wstring expected = English(applies ? "Launcher:PatchSuccessful" : c.message);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), expected, 0);
    EXPECT_EQ(run.menuShown, c.menuAfter);
    const bool ran = PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat.log"));
    EXPECT_EQ(ran, applies) << "the update's program " << (ran ? "ran" : "did not run");
    if (applies) {
        EXPECT_TRUE(IsUpdated11(fixture));
    } else {
        EXPECT_TRUE(IsUnchanged10(fixture));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Update, SignedUpdate,
    ::testing::Values(
        SignatureCase{"CorrectlySigned", ListFault::None, FileFault::None, "", true},
        SignatureCase{"ListTamperedAfterSigning", ListFault::TamperedAfterSigning, FileFault::None,
                      "Launcher:InternalErrorPatchUnavailable", false},
        SignatureCase{"ListWithoutSignature", ListFault::MissingSignature, FileFault::None,
                      "Launcher:InternalErrorPatchUnavailable", false},
        SignatureCase{"FileTamperedAfterSigning", ListFault::None, FileFault::TamperedBytes,
                      "Launcher:PatchDownloadFailed", true},
        SignatureCase{"FileWithoutSignature", ListFault::None, FileFault::MissingSignature,
                      "Launcher:PatchDownloadFailed", true}),
    NameOfCase);
