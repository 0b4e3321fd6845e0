// The fetcher of the patch files against real servers: the rest of a file by HTTP range, FTP "REST" and a
// seek in a local file, the answers that are not the listed file, and a read that waits on a silent
// server, which the receive timeout or Abort from another thread ends. The figures say how long each took
// (what Wine honours of WinINet's timeouts); nothing asserts a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "launcher/platform/TextConversion.h"
#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/fetch/WinInetTransportWin.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr size_t kFileSize = 100000;

std::vector<uint8_t> Payload() {
    std::vector<uint8_t> bytes(kFileSize);
    uint32_t state = 0x2468aceu;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<uint8_t> ReadRest(PatchFetcher& fetcher) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        const uint32_t read = fetcher.Read(chunk, sizeof chunk);
        if (read == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    return bytes;
}

class PatchFetcherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.WriteFile(L"file.dat", std::string(payload_.begin(), payload_.end()))); }
    TempFolder root_;
    const std::vector<uint8_t> payload_ = Payload();
};

struct RestCase {
    const char* name;
    ServerKind kind;  // Http (nginx) or Ftp; Folder for a local base is the next test
};

class RestOfAFile : public PatchFetcherTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestOfAFile, StartsWhereAsked) {
    LocalServer server(GetParam().kind, root_.Path());
    ASSERT_TRUE(server.Running());
    PatchFetcher fetcher;
    uint64_t startsAt = 0;
    ASSERT_EQ(fetcher.OpenFile(server.BaseUrl() + "/file.dat", 32768, kFileSize, startsAt), FileAnswer::Opened);
    EXPECT_EQ(startsAt, 32768u);
    const std::vector<uint8_t> rest = ReadRest(fetcher);
    EXPECT_FALSE(fetcher.Failed());
    EXPECT_TRUE(rest == std::vector<uint8_t>(payload_.begin() + 32768, payload_.end())) << rest.size();
}

INSTANTIATE_TEST_SUITE_P(Servers, RestOfAFile,
                         ::testing::Values(RestCase{"NginxRange", ServerKind::Http},
                                           RestCase{"FtpRest", ServerKind::Ftp}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PatchFetcherTest, ALocalFileIsReadFromTheOffsetAndMustHaveTheListedSize) {
    PatchFetcher fetcher;
    uint64_t startsAt = 0;
    const std::string path = ToNarrow(root_.Path()) + "\\file.dat";
    ASSERT_EQ(fetcher.OpenFile(path, 16384, kFileSize, startsAt), FileAnswer::Opened);
    EXPECT_EQ(startsAt, 16384u);
    EXPECT_TRUE(ReadRest(fetcher) == std::vector<uint8_t>(payload_.begin() + 16384, payload_.end()));
    PatchFetcher other;
    EXPECT_EQ(other.OpenFile(path, 0, kFileSize - 1, startsAt), FileAnswer::WrongFile);
    PatchFetcher missing;
    EXPECT_EQ(missing.OpenFile(path + ".absent", 0, kFileSize, startsAt), FileAnswer::NotThere);
}

struct AnswerCase {
    const char* name;
    ServerKind kind;
    uint64_t offset;
    uint64_t listedSize;
    FileAnswer answer;
};

class HttpAnswer : public PatchFetcherTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpAnswer, IsTakenOnlyWhenItIsTheListedFile) {
    const AnswerCase& c = GetParam();
    LocalServer server(c.kind, root_.Path());
    ASSERT_TRUE(server.Running());
    PatchFetcher fetcher;
    uint64_t startsAt = 99;
    EXPECT_EQ(fetcher.OpenFile(server.BaseUrl() + "/file.dat", c.offset, c.listedSize, startsAt), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HttpAnswer,
    ::testing::Values(AnswerCase{"Whole", ServerKind::Http, 0, kFileSize, FileAnswer::Opened},
                      AnswerCase{"AnotherLength", ServerKind::Http, 0, kFileSize + 1, FileAnswer::WrongFile},
                      AnswerCase{"RangePastTheEnd", ServerKind::Http, kFileSize + 10, kFileSize + 20,
                                 FileAnswer::StartOver},
                      AnswerCase{"RangeOfAnotherLength", ServerKind::Http, 16384, kFileSize + 1, FileAnswer::StartOver},
                      AnswerCase{"LongerContentLength", ServerKind::OversizeHttp, 0, kFileSize, FileAnswer::WrongFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PatchFetcherTest, AMissingFileIsNotThere) {
    LocalServer server(ServerKind::Http, root_.Path());
    ASSERT_TRUE(server.Running());
    PatchFetcher fetcher;
    uint64_t startsAt = 0;
    EXPECT_EQ(fetcher.OpenFile(server.BaseUrl() + "/absent.dat", 0, kFileSize, startsAt), FileAnswer::NotThere);
}

// One fetcher reads locations of different protocols one after another, each through its own transport,
// and a missing file of each kind is told apart from a failed connection by the same rule.
TEST_F(PatchFetcherTest, OneFetcherReadsALocalFileAUrlAndALocalFileAgain) {
    LocalServer server(ServerKind::Http, root_.Path());
    ASSERT_TRUE(server.Running());
    const std::string path = ToNarrow(root_.Path()) + "\\file.dat";
    const std::string url = server.BaseUrl() + "/file.dat";
    PatchFetcher fetcher(kPatchListRequest);
    for (const std::string& location : {path, url, path}) {
        SCOPED_TRACE(location);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(FetchAll(fetcher, location, kFileSize, bytes), FetchResult::Fetched);
        EXPECT_TRUE(bytes == payload_) << bytes.size();
        EXPECT_EQ(fetcher.OpenedHttpStatus(), location == url ? DWORD{HTTP_STATUS_OK} : DWORD{0});
    }
    EXPECT_FALSE(fetcher.Failed());

    std::vector<uint8_t> bytes;
    PatchFetcher local;
    EXPECT_EQ(FetchAll(local, path + ".absent", kFileSize, bytes), FetchResult::OpenFailed);
    EXPECT_TRUE(SaysNoSuchFile(local, path + ".absent"));
    PatchFetcher unreachable;
    const std::string closed = "http://127.0.0.1:" + std::to_string(LocalServer::UnusedPort()) + "/file.dat";
    EXPECT_EQ(FetchAll(unreachable, closed, kFileSize, bytes), FetchResult::OpenFailed);
    EXPECT_FALSE(SaysNoSuchFile(unreachable, closed));
}

double Seconds(DWORD from) {
    return (GetTickCount() - from) / 1000.0;
}

// A read that waits on a server that sent the headers and half the file and then nothing: the figures say
// whether the receive timeout or Abort from another thread ends it (under Wine neither does: the read ends
// when the server closes, which is why the download leaves such a read to its thread); after Abort every
// read fails.
TEST_F(PatchFetcherTest, AWaitingReadEndsByTheReceiveTimeoutOrByAbort) {
    LocalServer server(ServerKind::StallingHttp, root_.Path(), "stall_seconds=8\nstalls=9\n");
    ASSERT_TRUE(server.Running());
    const std::string url = server.BaseUrl() + "/file.dat";
    uint64_t startsAt = 0;

    PatchFetcher timed;
    timed.SetReceiveTimeout(2000);
    ASSERT_EQ(timed.OpenFile(url, 0, kFileSize, startsAt), FileAnswer::Opened);
    DWORD start = GetTickCount();
    const std::vector<uint8_t> got = ReadRest(timed);
    const double timedOut = Seconds(start);
    EXPECT_LT(got.size(), kFileSize);
    std::printf("[ figures  ] receive timeout 2 s: the waiting read ended after %.1f s (%s); the server stalls 8 s\n",
                timedOut, timed.Failed() ? "failed" : "end of data");

    PatchFetcher aborted;
    ASSERT_EQ(aborted.OpenFile(url, 0, kFileSize, startsAt), FileAnswer::Opened);
    std::thread stopper([&] {
        Sleep(1000);
        aborted.Abort();
    });
    start = GetTickCount();
    const std::vector<uint8_t> before = ReadRest(aborted);
    const double abortedAfter = Seconds(start);
    stopper.join();
    EXPECT_LT(before.size(), kFileSize);
    uint8_t byte = 0;
    EXPECT_EQ(aborted.Read(&byte, 1), 0u) << "a read after Abort";
    EXPECT_TRUE(aborted.Failed());
    std::printf("[ figures  ] Abort after 1 s: the waiting read ended after %.1f s; the server stalls 8 s\n",
                abortedAfter);
}

// What Windows ends a waiting read by: the two receive timeouts, accepted on the session and on a request,
// and read back from each where WinINet answers (Windows does; Wine accepts both and answers neither, and
// never acts on them), so this checks the call, not the waiting.
TEST(WinInetReceiveTimeout, IsSetOnTheSessionAndOnARequest) {
    HINTERNET session = InternetOpenW(L"qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    // No request reaches the port: a request handle is made without connecting.
    HINTERNET connection = InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(LocalServer::UnusedPort()),
                                            nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    HINTERNET request = HttpOpenRequestW(connection, L"GET", L"/file.dat", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    for (HINTERNET handle : {session, request}) {
        EXPECT_TRUE(SetWinInetReceiveTimeout(handle, 4321));
        for (DWORD option : {DWORD(INTERNET_OPTION_RECEIVE_TIMEOUT), DWORD(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT)}) {
            DWORD value = 0;
            DWORD size = sizeof value;
            if (InternetQueryOptionW(handle, option, &value, &size))
                EXPECT_EQ(value, 4321u) << "option " << option;
            else
                std::printf("[ figures  ] option %lu of a %s handle is not read back here (error %lu)\n",
                            static_cast<unsigned long>(option), handle == session ? "session" : "request",
                            static_cast<unsigned long>(GetLastError()));
        }
    }
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
}

}  // namespace
