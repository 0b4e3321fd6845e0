// The servers of the update tests: they really serve a folder over HTTP and FTP, the dropping server
// really cuts a transfer short, and a stopped server really refuses connections.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/servers/LocalServer.h"
#include "tests/support/TempFolder.h"

namespace {

// Deleter for the unique_ptr below, so every WinINet handle is closed on each early return; a
// handle declared later is destroyed first, so a request closes before its session.
struct InternetCloser {
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

// opened is kept apart from bytes so that a refused connection is told apart from a file that
// opened but delivered nothing.
struct Fetched {
    bool opened = false;
    std::string bytes;
};

// One fetch in a session of its own, so that no connection is kept from an earlier test.
Fetched FetchUrl(const std::string& url) {
    Fetched result;
    InternetHandle session(InternetOpenA("ivl3-server-test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return result;
    // RELOAD and NO_CACHE_WRITE make every fetch go to the server instead of WinINet's cache;
    // PASSIVE selects passive mode for FTP URLs.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PASSIVE;
    InternetHandle file(InternetOpenUrlA(session.get(), url.c_str(), nullptr, 0, flags, 0));
    if (!file) return result;
    result.opened = true;
    // The loop stops when a read fails or returns zero bytes, so a cut transfer leaves opened true
    // with fewer bytes, and the tests compare sizes to find it.
    char buffer[16384];
    DWORD got = 0;
    while (InternetReadFile(file.get(), buffer, sizeof(buffer), &got) && got > 0) result.bytes.append(buffer, got);
    return result;
}

// Bytes that show any shift or truncation: no period shorter than the file.
std::string PatternBytes(size_t length) {
    std::string bytes(length, '\0');
    // A linear congruential step modulo 2^32 through unsigned wraparound; only the top byte is
    // kept, since the low bits of such a generator repeat after short periods.
    uint32_t state = 0x1234567u;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// With 16384-byte reads this is 18 full buffers plus 5089 bytes; half of it, by integer division,
// is 150000.
constexpr size_t kFileSize = 300001;  // several transfer chunks and an odd end

class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(root_.WriteFile(L"patches\\payload.dat", payload_));
        ASSERT_TRUE(root_.WriteFile(L"list.patchinfo", std::string("http://example\r\n*\r\n")));
    }

    TempFolder root_;
    // Initialised when the fixture is constructed, before SetUp writes it to the folder.
    std::string payload_ = PatternBytes(kFileSize);
};

struct ServedCase {
    ServerKind kind;
    const char* scheme;
};

// Lets gtest print the scheme in test output instead of the struct's raw bytes.
void PrintTo(const ServedCase& served, std::ostream* out) {
    *out << served.scheme;
}

class ServedKindTest : public LocalServerTest, public ::testing::WithParamInterface<ServedCase> {};

TEST_P(ServedKindTest, ServesTheFolderByteForByte) {
    LocalServer server(GetParam().kind, root_.Path());
    ASSERT_TRUE(server.Running());
    // BaseUrl has no trailing slash, so the fetched paths begin with "/".
    EXPECT_EQ(server.BaseUrl(), std::string(GetParam().scheme) + "://127.0.0.1:" + std::to_string(server.Port()));

    Fetched payload = FetchUrl(server.BaseUrl() + "/patches/payload.dat");
    ASSERT_TRUE(payload.opened);
    EXPECT_EQ(payload.bytes.size(), kFileSize);
    // EXPECT_TRUE on == keeps a failure from printing all 300001 bytes.
    EXPECT_TRUE(payload.bytes == payload_);

    Fetched list = FetchUrl(server.BaseUrl() + "/list.patchinfo");
    EXPECT_EQ(list.bytes, "http://example\r\n*\r\n");
}

TEST_P(ServedKindTest, StoppedServerRefusesConnections) {
    LocalServer server(GetParam().kind, root_.Path());
    ASSERT_TRUE(server.Running());
    std::string url = server.BaseUrl() + "/list.patchinfo";
    // The first fetch shows the URL works, so a failure after Stop comes from the stop.
    ASSERT_TRUE(FetchUrl(url).opened);

    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_FALSE(FetchUrl(url).opened);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServedKindTest,
                         ::testing::Values(ServedCase{ServerKind::Http, "http"}, ServedCase{ServerKind::Ftp, "ftp"}),
                         [](const auto& info) { return std::string(info.param.scheme); });

TEST_F(LocalServerTest, MissingFileIsNotServed) {
    LocalServer server(ServerKind::Http, root_.Path());
    ASSERT_TRUE(server.Running());
    // The handles are kept open here because WinINet opens an HTTP URL even when the answer is an
    // error, so the status has to be read from the handle.
    InternetHandle session(InternetOpenA("ivl3-server-test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    InternetHandle file(InternetOpenUrlA(session.get(), (server.BaseUrl() + "/patches/absent.dat").c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    ASSERT_TRUE(file);
    DWORD status = 0;
    DWORD size = sizeof(status);
    ASSERT_TRUE(HttpQueryInfoA(file.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    EXPECT_EQ(status, 404u);
}

TEST_F(LocalServerTest, DroppingServerDeliversHalfOfWhatItAnnounces) {
    LocalServer server(ServerKind::DroppingHttp, root_.Path());
    ASSERT_TRUE(server.Running());
    InternetHandle session(InternetOpenA("ivl3-server-test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    InternetHandle file(InternetOpenUrlA(session.get(), (server.BaseUrl() + "/patches/payload.dat").c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    ASSERT_TRUE(file);
    DWORD announced = 0;
    DWORD size = sizeof(announced);
    ASSERT_TRUE(
        HttpQueryInfoA(file.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &size, nullptr));
    // The announced Content-Length is the whole file, even though only half of it follows.
    EXPECT_EQ(announced, kFileSize);

    std::string received;
    char buffer[16384];
    DWORD got = 0;
    while (InternetReadFile(file.get(), buffer, sizeof(buffer), &got) && got > 0) received.append(buffer, got);
    // 300001 / 2 = 150000; the substr check also proves those bytes are the file's own prefix.
    EXPECT_EQ(received.size(), kFileSize / 2);
    EXPECT_TRUE(received == payload_.substr(0, kFileSize / 2));
}

TEST(LocalServerPortTest, UnusedPortRefusesConnections) {
    int port = LocalServer::UnusedPort();
    ASSERT_GT(port, 0);
    ASSERT_LT(port, 65536);
    // A port that nothing listens on has to fail at open, not deliver an empty file.
    EXPECT_FALSE(FetchUrl("http://127.0.0.1:" + std::to_string(port) + "/list.patchinfo").opened);
}

}  // namespace
