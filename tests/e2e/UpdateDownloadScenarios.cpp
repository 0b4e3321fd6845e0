// The online update of the real launcher against real servers on 127.0.0.1 (nginx, an FTP server, a server
// that drops the connection) and a local folder: the list is fetched, the files downloaded and checked,
// the installation patched; every failure of the query or the download ends in its one message and leaves
// the installation as it was. Windows XP mode keeps the update in the launcher's own process.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "launcher/text/MessageFormat.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FileTree.h"

namespace {

constexpr int kCheckForUpdatesButton = 2101;
constexpr int kCancelButton = 1004;
constexpr int kFileLine = 1007;

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Where the scenario's update is served from.
enum class Service { Http, Ftp, Folder };

struct ServiceCase {
    const char* name;
    Service service;
};

// A server for the served folder, or none for a local base.
void StartService(Service service, const std::wstring& folder, std::optional<LocalServer>& server) {
    if (service != Service::Folder)
        server.emplace(service == Service::Http ? ServerKind::Http : ServerKind::Ftp, folder);
}

std::string BaseOf(const std::optional<LocalServer>& server, const std::wstring& folder) {
    return server ? server->BaseUrl() : NarrowAscii(folder);
}

}  // namespace

// From 1.0 to 1.1 with "-getPatch": the success message, then the menu (the launcher was not started by
// the update helper), and the installation is 1.1 with its new SKU file.
class GetPatchFrom : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(GetPatchFrom, UpdatesTheInstallationAndOpensTheMenu) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    std::optional<LocalServer> server;
    StartService(GetParam().service, served, server);
    ASSERT_TRUE(!server || server->Running()) << "the server did not come up";
    ASSERT_TRUE(Update10To11().Publish(served, BaseOf(server, served)));
    fixture.SetBaseUrl(WideAscii(BaseOf(server, served)));

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(run.menuShown) << "the menu did not come back after the update";
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(PathExists(fixture.SkuFile(L"1.1")));
    EXPECT_TRUE(fixture.Game().Starts().empty());
}

INSTANTIATE_TEST_SUITE_P(Update, GetPatchFrom,
                         ::testing::Values(ServiceCase{"Nginx", Service::Http}, ServiceCase{"Ftp", Service::Ftp},
                                           ServiceCase{"LocalFolder", Service::Folder}),
                         NameOf<ServiceCase>);

// The menu's update button finds the update; No leaves everything as it was and the menu comes back.
TEST(CheckForUpdates, NoDownloadsNothing) {
    FixtureInstallation fixture;
    HttpServedUpdate scene(fixture);
    ASSERT_TRUE(scene.Ready());
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_TRUE(scene.Serve(Update10To11()));

    const std::wstring offer = UnversionedOfferText(DownloadBytesOf(Update10To11(), scene.Server().BaseUrl()));
    BoxDesk desk([&](const SeenBox& box) { return box.text == offer ? IDNO : AnswerOkButNeverRestart(box); });
    HWND firstMenu = nullptr;
    bool closed = false;
    ProgramStart start = UpdateStart(fixture, L"-ui");
    start.whileRunning = [&](DWORD processId) {
        HWND menu = TopWindowOf(processId, kMenuClass);
        if (menu != nullptr && firstMenu == nullptr) {
            firstMenu = menu;
            PostClick(ControlOf(menu, kCheckForUpdatesButton));
        } else if (menu != nullptr && !desk.Seen().empty() && !closed) {
            closed = true;  // the menu is back after the answer
            PostClose(menu);
        }
        return true;
    };
    const ProgramOutcome outcome = RunProgram(start, desk);
    ExpectOneMessage(outcome, English("Launcher:Caption"), offer, 0);
    ASSERT_EQ(desk.Seen().size(), 1u);
    EXPECT_TRUE(desk.Seen()[0].offered) << "the question has no No button";
    EXPECT_TRUE(closed) << "the menu did not come back after No";
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"patches"))) << "something was downloaded";
    EXPECT_TRUE(IsUnchanged10(fixture));
}

// A query that finds no update, no server or a broken list: one message, the launcher ends (no menu after
// "-getPatch"), nothing changed.
enum class QueryFault { NoList, ServerDown, MalformedList };

struct QueryCase {
    const char* name;
    QueryFault fault;
    const char* message;
};

class QueryFailure : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryFailure, ShowsItsMessageAndEnds) {
    FixtureInstallation fixture;
    HttpServedUpdate scene(fixture);
    ASSERT_TRUE(scene.Ready());
    UpdateSource update = Update10To11();
    if (GetParam().fault == QueryFault::MalformedList) update.SetListFault(ListFault::NoTerminator);
    if (GetParam().fault == QueryFault::NoList)
        fixture.SetBaseUrl(WideAscii(scene.Server().BaseUrl()));  // nothing published there
    else
        ASSERT_TRUE(scene.Serve(update));
    if (GetParam().fault == QueryFault::ServerDown)
        fixture.SetBaseUrl(WideAscii("http://127.0.0.1:" + std::to_string(LocalServer::UnusedPort())));

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    // No list at the base is no update, which is no failure.
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English(GetParam().message),
                     GetParam().fault == QueryFault::NoList ? 0 : kExitUpdateFailed);
    EXPECT_FALSE(run.menuShown);
    EXPECT_TRUE(IsUnchanged10(fixture));
}

INSTANTIATE_TEST_SUITE_P(Update, QueryFailure,
                         ::testing::Values(QueryCase{"NoList", QueryFault::NoList, "PatchGet:NoPatchesAvailable"},
                                           QueryCase{"ServerDown", QueryFault::ServerDown, "FtpError:CouldNotConnect"},
                                           QueryCase{"MalformedList", QueryFault::MalformedList,
                                                     "Launcher:InternalErrorPatchUnavailable"}),
                         NameOf<QueryCase>);

// A file that does not arrive whole or correct: the download fails, nothing is applied and the menu
// comes back. The list is read from a local folder and names the files' server as its base, so that the
// dropping server only ever serves the patch file.
struct DownloadCase {
    const char* name;
    ServerKind filesServer;
    FileFault fault;
    const char* message;  // names the file when it was refused
};

class DownloadFailure : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadFailure, AppliesNothing) {
    // A dropped connection is retried five times; short waits keep the scenario short.
    ScopedEnvironment retry(L"IVL3_UPDATE_RETRY_MS", L"100");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(GetParam().filesServer, served);
    ASSERT_TRUE(server.Running());
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11(), GetParam().fault);
    ASSERT_TRUE(update.Publish(served, server.BaseUrl()));
    fixture.SetBaseUrl(served);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    const std::string message = GetParam().message;
    ExpectOneMessage(run.outcome, English("Launcher:Caption"),
                     message == "Launcher:PatchDownloadFailed"
                         ? English(message.c_str())
                         : TableTextAbout(L"english", message.c_str(), L"update-1.1.ivp"),
                     kExitUpdateFailed);
    EXPECT_TRUE(run.menuShown);
    EXPECT_TRUE(IsUnchanged10(fixture));
}

INSTANTIATE_TEST_SUITE_P(Update, DownloadFailure,
                         ::testing::Values(DownloadCase{"ConnectionDropped", ServerKind::DroppingHttp, FileFault::None,
                                                        "Launcher:PatchDownloadFailed"},
                                           DownloadCase{"ShortFile", ServerKind::Http, FileFault::ShortFile,
                                                        "PatchGet:UpdateFileNotForThisInstallation"},
                                           DownloadCase{"WrongHash", ServerKind::Http, FileFault::WrongHash,
                                                        "PatchGet:UpdateFileNotForThisInstallation"}),
                         NameOf<DownloadCase>);

// Cancel while the second of two files arrives: the first is stored whole, the part of the second that
// arrived is kept only under its arriving name, and nothing is applied.
TEST(UpdateDownload, CancelDuringTheSecondFileAppliesNothing) {
    FixtureInstallation fixture;
    HttpServedUpdate scene(fixture);
    ASSERT_TRUE(scene.Ready());
    LauncherWindowsVersion xp(L"winxp");
    // Large enough that the click lands while it is still arriving.
    const std::vector<uint8_t> movie = GameData(32 * 1024 * 1024, 3);
    UpdateSource update = Update10To11();
    update.AddFile(OpCopy, "intro.bik", movie, "Data\\intro.bik");
    ASSERT_TRUE(scene.Serve(update));

    const std::wstring secondFile = FormatText(English("PatchGet:FileCaption").c_str(), {2, 2});
    bool cancelled = false;
    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk, [&](DWORD processId) {
        HWND progress = DialogOf(processId, English("Launcher:Caption"));
        if (!cancelled && WindowText(ControlOf(progress, kFileLine)).starts_with(secondFile)) {
            cancelled = true;
            PostClick(ControlOf(progress, kCancelButton));
        }
        return true;
    });
    ASSERT_TRUE(cancelled) << "the second file was never shown";
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchDownloadFailed"),
                     kExitUpdateFailed);
    EXPECT_TRUE(IsUnchanged10(fixture));
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"Data\\intro.bik")));
    std::string first;
    ASSERT_TRUE(ReadBytes(JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat"), first));
    std::string published;
    ASSERT_TRUE(ReadBytes(JoinPath(scene.Folder(), L"update-1.1.ivp"), published));
    EXPECT_EQ(first, published) << "the first file is not complete";
    // Nothing unchecked stands under the cancelled file's stored name; what arrived of it is kept under its
    // arriving name with the record that binds it to the entry, for the next download to continue.
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000001.dat")));
    EXPECT_EQ(PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000001.dat.part")),
              PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000001.dat.part.rec")));
}
