// The online update of the real launcher over networks that fail: servers that drop the connection, stall,
// answer a range wrongly or not at all, serve another file, or are down, and a launcher that is killed in
// the middle of a file. Each scenario checks what the player sees, what the server was asked for, that
// nothing unverified was stored, and that the installation ends updated or unchanged. The list is read
// from a local folder and names the faulty server as the files' base, so the server only serves files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "launcher/text/MessageFormat.h"
#include "launcher/update/download/PartialRecord.h"
#include "launcher/update/list/PatchHash.h"
#include "patchkit/Sha256.h"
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

constexpr int kFileLine = 1007;
constexpr int kCancelButton = 1004;
constexpr char kMovieName[] = "intro.bik";
constexpr size_t kMovieIndex = 1;  // the list's second entry, after the tree patch
constexpr size_t kMovieSize = 300 * 1024;

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// One line of the server's request log.
struct Request {
    std::string path;
    int status = 0;
    long long rangeStart = -1;  // N of "bytes=N-"; -1 without a range
    long long sent = -1;        // body bytes sent; -1 when not logged
};

std::vector<Request> RequestsFor(const LocalServer& server, const std::string& name) {
    std::vector<Request> requests;
    for (const std::string& line : server.Requests()) {
        char method[16] = {};
        char path[512] = {};
        char status[16] = {};
        char range[64] = {};
        char sent[32] = {};
        if (std::sscanf(line.c_str(), "%15s %511s %15s %63s %31s", method, path, status, range, sent) != 5) continue;
        if (std::string(method) == "STALL" || std::string(path) != "/" + name) continue;
        Request request;
        request.path = path;
        request.status = std::atoi(status);
        if (std::string(range).rfind("bytes=", 0) == 0) request.rangeStart = std::atoll(range + 6);
        if (std::string(sent) != "-") request.sent = std::atoll(sent);
        requests.push_back(request);
    }
    return requests;
}

std::string Describe(const std::vector<Request>& requests) {
    std::string text;
    for (const Request& r : requests)
        text += " [" + std::to_string(r.status) + " from " + std::to_string(r.rangeStart) + " sent " +
                std::to_string(r.sent) + "]";
    return text;
}

std::vector<uint8_t> Movie() {
    return GameData(kMovieSize, 3);
}

// The 1.1 update with a large second file, published for the files' base; the list itself stays in the
// served folder and is read from there.
UpdateSource MovieUpdate() {
    UpdateSource update = Update10To11();
    update.AddFile(OpCopy, kMovieName, Movie(), "Data\\intro.bik");
    return update;
}

std::wstring PatchesPath(const FixtureInstallation& fixture, const wchar_t* name) {
    return JoinPath(fixture.LauncherDir(), std::wstring(L"patches\\") + name);
}

// What an earlier, interrupted run left of the movie: its first bytes and the record that binds them to
// the list's entry (a list without a key is bound by its own digest).
void KeepPartialMovie(const FixtureInstallation& fixture, const std::wstring& served, size_t bytes,
                      bool matchingRecord) {
    const std::vector<uint8_t> movie = Movie();
    std::string listBytes;
    ASSERT_TRUE(ReadBytes(JoinPath(served, WideAscii(MovieUpdate().ListName())), listBytes));
    PatchList list;
    list.digest = Sha256Hex(reinterpret_cast<const uint8_t*>(listBytes.data()), listBytes.size());
    list.entries.resize(kMovieIndex + 1);
    PatchEntry& entry = list.entries[kMovieIndex];
    entry.name = kMovieName;
    entry.size = static_cast<int32_t>(movie.size());
    entry.hash = PatchFileHash(movie.data(), movie.size());
    PartialRecord record{PartialBinding(list, kMovieIndex), movie.size()};
    if (!matchingRecord) record.binding += "x";
    ASSERT_TRUE(MakeFolders(JoinPath(fixture.LauncherDir(), L"patches")));
    ASSERT_TRUE(WriteBytes(PatchesPath(fixture, L"00000001.dat.part"),
                           std::vector<uint8_t>(movie.begin(), movie.begin() + bytes)));
    ASSERT_TRUE(WriteBytes(PatchesPath(fixture, L"00000001.dat.part.rec"), FormatPartialRecord(record)));
}

// The movie as the installation holds it after the update: exactly the published bytes.
::testing::AssertionResult HasTheMovie(const FixtureInstallation& fixture) {
    std::string installed;
    if (!ReadBytes(JoinPath(fixture.LauncherDir(), L"Data\\intro.bik"), installed))
        return ::testing::AssertionFailure() << "no Data\\intro.bik";
    const std::vector<uint8_t> movie = Movie();
    if (installed != std::string(movie.begin(), movie.end()))
        return ::testing::AssertionFailure() << "Data\\intro.bik differs from the published movie";
    return ::testing::AssertionSuccess();
}

// The requests of the movie that a scenario expects.
using RequestCheck = void (*)(const std::vector<Request>&);

void WholeFileOnce(const std::vector<Request>& r) {
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_EQ(r[0].rangeStart, -1);
    EXPECT_EQ(r[0].status, 200);
}

// A kept partial of 100 000 bytes continues at the last whole hash block, 98 304.
void OnlyTheRestOfTheKeptPartial(const std::vector<Request>& r) {
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_EQ(r[0].rangeStart, 6 * 16384);
    EXPECT_EQ(r[0].status, 206);
    EXPECT_EQ(r[0].sent, static_cast<long long>(kMovieSize) - 6 * 16384);
}

// Dropped every 64 KB: every request after the first asks for the rest from a point at or before where the
// one before it stopped, and the bytes sent stay near the size.
void RestAfterEveryDrop(const std::vector<Request>& r) {
    ASSERT_GE(r.size(), 5u) << Describe(r);
    EXPECT_EQ(r[0].rangeStart, -1);
    long long reached = r[0].sent;
    long long sent = r[0].sent;
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_GT(r[i].rangeStart, 0) << "request " << i << Describe(r);
        EXPECT_LE(r[i].rangeStart, reached) << "request " << i << Describe(r);
        EXPECT_GT(r[i].rangeStart + static_cast<long long>(kPatchHashBlock), reached) << Describe(r);
        reached = r[i].rangeStart + r[i].sent;
        sent += r[i].sent;
    }
    EXPECT_EQ(reached, static_cast<long long>(kMovieSize));
    std::printf("[ figures  ] dropped every 64 KB: %zu requests, bytes sent / size = %.3f\n", r.size(),
                static_cast<double>(sent) / kMovieSize);
}

// Dropped half-way, then asked for the rest; the server sent the whole file instead, which was taken.
void RangeAnsweredWithTheWholeFile(const std::vector<Request>& r) {
    ASSERT_EQ(r.size(), 2u) << Describe(r);
    EXPECT_EQ(r[0].rangeStart, -1);
    EXPECT_GT(r[1].rangeStart, 0);
    EXPECT_EQ(r[1].status, 200);
    EXPECT_EQ(r[1].sent, static_cast<long long>(kMovieSize));
}

// Dropped half-way, asked for the rest, refused what came (a wrong Content-Range, or bytes of another file
// that failed the final check) and fetched the whole file again.
void RangeThenWholeAgain(const std::vector<Request>& r) {
    ASSERT_EQ(r.size(), 3u) << Describe(r);
    EXPECT_EQ(r[0].rangeStart, -1);
    EXPECT_GT(r[1].rangeStart, 0);
    EXPECT_EQ(r[1].status, 206);
    EXPECT_EQ(r[2].rangeStart, -1);
    EXPECT_EQ(r[2].status, 200);
}

struct FaultCase {
    const char* name;
    ServerKind kind;
    const char* options;
    size_t keptBytes;    // a partial movie kept from an earlier run, 0 for none
    bool keptMatches;    // whether its record names this list's entry
    RequestCheck movie;  // null: the movie is never asked for (the first file fails)
    bool updated;        // else the download fails and nothing changes
};

class NetworkFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NetworkFault, EndsUpdatedOrUnchangedAndAsksOnlyForWhatItNeeds) {
    const FaultCase& c = GetParam();
    ScopedEnvironment retry(L"IVL3_UPDATE_RETRY_MS", L"100");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(c.kind, served, c.options);
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(MovieUpdate().Publish(served, server.BaseUrl()));
    fixture.SetBaseUrl(served);
    if (c.keptBytes != 0) KeepPartialMovie(fixture, served, c.keptBytes, c.keptMatches);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    const std::vector<Request> movie = RequestsFor(server, kMovieName);
    if (c.updated) {
        ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
        EXPECT_TRUE(IsUpdated11(fixture));
        EXPECT_TRUE(HasTheMovie(fixture));
    } else {
        // The server sent another file than the list names.
        ExpectOneMessage(run.outcome, English("Launcher:Caption"),
                         TableTextAbout(L"english", "PatchGet:UpdateFileNotForThisInstallation", L"update-1.1.ivp"),
                         kExitUpdateFailed);
        EXPECT_TRUE(IsUnchanged10(fixture));
        // The refused file is not kept under any name.
        EXPECT_FALSE(PathExists(PatchesPath(fixture, L"00000000.dat")));
        EXPECT_FALSE(PathExists(PatchesPath(fixture, L"00000000.dat.part")));
        // It was not asked for again: a refusal is not retried.
        EXPECT_EQ(RequestsFor(server, "update-1.1.ivp").size(), 1u);
    }
    EXPECT_TRUE(run.menuShown);
    if (c.movie)
        c.movie(movie);
    else
        EXPECT_TRUE(movie.empty()) << Describe(movie);
}

INSTANTIATE_TEST_SUITE_P(
    Update, NetworkFault,
    ::testing::Values(
        // An answer that is longer than the listed file is another file.
        FaultCase{"LongerContentLength", ServerKind::OversizeHttp, "", 0, false, nullptr, false},
        FaultCase{"DataAfterTheListedSize", ServerKind::UnsizedHttp, "", 0, false, nullptr, false},
        FaultCase{"NginxContinuesAKeptPartial", ServerKind::Http, "", 100000, true, OnlyTheRestOfTheKeptPartial, true},
        FaultCase{"NginxIgnoresAPartialOfAnotherList", ServerKind::Http, "", 100000, false, WholeFileOnce, true},
        FaultCase{"DroppedEvery64KB", ServerKind::FlakyHttp, "drop_every=65536\n", 0, false, RestAfterEveryDrop, true},
        FaultCase{"ServerIgnoresRange", ServerKind::NoRangeHttp, "", 0, false, RangeAnsweredWithTheWholeFile, true},
        FaultCase{"WrongContentRange", ServerKind::BadRangeHttp, "", 0, false, RangeThenWholeAgain, true},
        FaultCase{"AnotherFileOnResume", ServerKind::SwappingHttp, "", 0, false, RangeThenWholeAgain, true}),
    NameOf<FaultCase>);

// Half of the movie is 150 KB: the nine whole hash blocks before it are kept, and the rest is asked for.
constexpr long long kHalfMovieKept = 9 * 16384;

// A publisher's update with the movie, served by the server for the fixture; the list from a folder.
void PublishMovie(FixtureInstallation& fixture, const LocalServer& server, const std::wstring& served) {
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(MovieUpdate().Publish(served, server.BaseUrl()));
    fixture.SetBaseUrl(served);
}

std::wstring TextOf(DWORD processId, int control) {
    HWND progress = DialogOf(processId, English("Launcher:Caption"));
    return progress ? WindowText(ControlOf(progress, control)) : std::wstring();
}

}  // namespace

// A server that stops sending half-way, and once more right after the headers of the retry: after the
// stall time without a byte the connection counts as lost; the first retry comes at once (bytes had
// arrived), the second after a wait that the window counts down; both ask for the rest only.
TEST(UpdateNetwork, AStalledTransferIsRetriedFromWhereItStopped) {
    ScopedEnvironment stall(L"IVL3_UPDATE_STALL_MS", L"1500");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(ServerKind::StallingHttp, served, "stall_seconds=60\nstalls=2\n");
    PublishMovie(fixture, server, served);

    const std::wstring retrying = FormatText(English("PatchGet:RetryingIn").c_str(), {1u});
    bool sawRetry = false;
    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk, [&](DWORD processId) {
        if (TextOf(processId, kFileLine) == retrying) sawRetry = true;
        return true;
    });
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(sawRetry) << "the window never said that it retries";
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(HasTheMovie(fixture));
    const std::vector<Request> movie = RequestsFor(server, kMovieName);
    ASSERT_EQ(movie.size(), 3u) << Describe(movie);
    EXPECT_EQ(movie[0].rangeStart, -1);
    EXPECT_EQ(movie[1].rangeStart, kHalfMovieKept);
    EXPECT_EQ(movie[1].sent, 0);
    EXPECT_EQ(movie[2].rangeStart, kHalfMovieKept);
    EXPECT_EQ(movie[2].status, 206);
    EXPECT_EQ(movie[2].sent, static_cast<long long>(kMovieSize) - kHalfMovieKept);
}

// Cancel while a read waits on a silent server ends the download at once, long before the stall time: the
// failure message, nothing applied, nothing stored under a used name.
TEST(UpdateNetwork, CancelEndsAReadThatWaits) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(ServerKind::StallingHttp, served, "stall_seconds=60\n");
    PublishMovie(fixture, server, served);

    LARGE_INTEGER clicked = {};
    BoxDesk desk;
    ProgramStart start = UpdateStart(fixture, L"-getPatch");
    // Far below the 30 s after which the stall counts as a lost connection.
    start.timeLimitMs = 20000;
    DWORD firstSeen = 0;
    start.whileRunning = [&](DWORD processId) {
        HWND progress = DialogOf(processId, English("Launcher:Caption"));
        if (clicked.QuadPart == 0 && progress && !RequestsFor(server, "update-1.1.ivp").empty()) {
            if (firstSeen == 0) firstSeen = GetTickCount();
            if (GetTickCount() - firstSeen >= 1000) {  // the read is waiting by now
                QueryPerformanceCounter(&clicked);
                PostClick(ControlOf(progress, kCancelButton));
            }
        }
        HWND menu = TopWindowOf(processId, kMenuClass);
        if (menu) PostClose(menu);
        return true;
    };
    const ProgramOutcome outcome = RunProgram(start, desk);
    ASSERT_NE(clicked.QuadPart, 0) << "the download never started";
    EXPECT_FALSE(outcome.timedOut) << "Cancel did not end the waiting read";
    ExpectOneMessage(outcome, English("Launcher:Caption"), English("Launcher:PatchDownloadFailed"), kExitUpdateFailed);
    EXPECT_TRUE(IsUnchanged10(fixture));
    EXPECT_FALSE(PathExists(PatchesPath(fixture, L"00000000.dat")));
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    std::printf(
        "[ figures  ] Cancel during a stalled read: the launcher ended %.2f s after the click (this "
        "includes its failure message and menu)\n",
        static_cast<double>(outcome.endCounter - clicked.QuadPart) / frequency.QuadPart);
}

// A launcher killed in the middle of the movie and started again: the second run asks only for the rest,
// continuing the partial file that the first one kept with its record.
TEST(UpdateNetwork, ALauncherKilledMidFileAsksOnlyForTheRestNextTime) {
    ScopedEnvironment stall(L"IVL3_UPDATE_STALL_MS", L"3000");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(ServerKind::StallingHttp, served, "stall_seconds=60\n");
    PublishMovie(fixture, server, served);

    const std::wstring part = PatchesPath(fixture, L"00000001.dat.part");
    BoxDesk desk;
    UpdateRun killed = RunUpdate(fixture, L"-getPatch", desk, [&](DWORD) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        const bool halfThere = GetFileAttributesExW(part.c_str(), GetFileExInfoStandard, &data) &&
                               data.nFileSizeLow >= static_cast<DWORD>(kHalfMovieKept);
        return !halfThere;
    });
    ASSERT_TRUE(killed.outcome.stopped) << "the movie never arrived half-way";
    EXPECT_TRUE(killed.outcome.boxes.empty());
    EXPECT_TRUE(IsUnchanged10(fixture));

    UpdateRun again = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(again.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(HasTheMovie(fixture));
    const std::vector<Request> movie = RequestsFor(server, kMovieName);
    ASSERT_EQ(movie.size(), 2u) << Describe(movie);
    EXPECT_EQ(movie[0].rangeStart, -1);
    EXPECT_EQ(movie[1].rangeStart, kHalfMovieKept);
    EXPECT_EQ(movie[1].status, 206);
    EXPECT_EQ(movie[1].sent, static_cast<long long>(kMovieSize) - kHalfMovieKept);
}

// A kept partial file continued over FTP: the server is told "REST" before the file is retrieved.
TEST(UpdateNetwork, FtpContinuesAKeptPartialWithRest) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer server(ServerKind::Ftp, served);
    PublishMovie(fixture, server, served);
    KeepPartialMovie(fixture, served, 100000, true);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(HasTheMovie(fixture));
    const std::vector<Request> movie = RequestsFor(server, kMovieName);
    ASSERT_EQ(movie.size(), 1u) << Describe(movie);
    EXPECT_EQ(movie[0].rangeStart, 6 * 16384);
}

// A list whose first base is down and whose mirror serves the files: every file comes from the mirror, and
// passes the same checks. A mirror that refuses a file (another length) is left for the next one.
TEST(UpdateNetwork, MirrorsServeWhenTheFirstBaseIsDownOrRefuses) {
    ScopedEnvironment retry(L"IVL3_UPDATE_RETRY_MS", L"100");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(MakeFolders(served));
    LocalServer refusing(ServerKind::OversizeHttp, served);
    LocalServer mirror(ServerKind::Http, served);
    ASSERT_TRUE(refusing.Running());
    ASSERT_TRUE(mirror.Running());
    UpdateSource update = MovieUpdate();
    update.AddMirror(refusing.BaseUrl());
    update.AddMirror(mirror.BaseUrl());
    ASSERT_TRUE(update.Publish(served, "http://127.0.0.1:" + std::to_string(LocalServer::UnusedPort())));
    fixture.SetBaseUrl(served);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(HasTheMovie(fixture));
    // The refusing mirror was asked once for each file and never again; the good one served each once.
    EXPECT_EQ(RequestsFor(refusing, "update-1.1.ivp").size(), 1u);
    EXPECT_EQ(RequestsFor(refusing, kMovieName).size(), 1u);
    EXPECT_EQ(RequestsFor(mirror, "update-1.1.ivp").size(), 1u);
    WholeFileOnce(RequestsFor(mirror, kMovieName));
}
