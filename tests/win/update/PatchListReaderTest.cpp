// Reading the patch list from a local folder, nginx over HTTP and an FTP server, with and without the
// publisher's key in the installation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/install/ProductSettings.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/list/PatchListReader.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/TestSigning.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using update_test::InstallationTest;

// With the claims that a signed list needs for the request kRequest; readers without a key skip them.
const char kList[] =
    "http://127.0.0.1/files\r\n"
    "; the update of the test\r\n"
    ";@sku IVL3EP1\r\n"
    ";@language english\r\n"
    ";@from 1.0\r\n"
    ";@sequence 500\r\n"
    ";@expires 2999-12-31\r\n"
    "patch|game.ivp|10|1f ;@sha256 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\r\n"
    "COPY|new.dat|5|0xA|data\\new.dat ;@sha256 2C26B46B68FFC68FF99B453C1D30413413422D706483BFA0F98A5E886266E7AE\r\n"
    "*\r\n";

const InstalledProduct kRequest{"IVL3EP1", "english", "1.0"};

const TestSigningKey& SigningKey() {
    static TestSigningKey key;
    static bool created = key.Create();
    EXPECT_TRUE(created);
    return key;
}

void ExpectTheTestList(const PatchList& list) {
    EXPECT_EQ(list.baseUrl, "http://127.0.0.1/files/");
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.entries[0].op, OpPatch);
    EXPECT_EQ(list.entries[0].name, "game.ivp");
    EXPECT_EQ(list.entries[0].size, 10);
    EXPECT_EQ(list.entries[0].hash, 0x1Fu);
    EXPECT_EQ(list.entries[1].op, OpCopy);
    EXPECT_EQ(list.entries[1].target, "data\\new.dat");
    EXPECT_EQ(list.entries[1].sha256, "2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae");
    EXPECT_EQ(list.claims.sequence, 500u);
}

// Lists served from a folder of their own; the installation is the fixture's folder.
class PatchListReaderTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        ASSERT_FALSE(served_.Path().empty());
    }
    void Serve(const std::wstring& name, const std::string& text) { ASSERT_TRUE(served_.WriteFile(name, text)); }
    std::string LocalLocation(const std::wstring& name) const { return ToNarrow(served_.PathOf(name)); }
    void InstallKey() { ASSERT_TRUE(SigningKey().WritePublicKey(folder_.PathOf(L"publisher.key"))); }
    void SignServed(const std::wstring& name) { ASSERT_TRUE(SigningKey().SignFile(served_.PathOf(name))); }

    PatchListResult Parse(const std::string& location, const InstalledProduct& request = kRequest) {
        list_ = PatchList{};
        UpdateContext context = MakeUpdateContext();
        context.product = request;
        return ParsePatchList(context, list_, location);
    }

    TempFolder served_;
    PatchList list_;
};

TEST_F(PatchListReaderTest, LocalFile) {
    Serve(L"a.patchinfo", kList);
    EXPECT_EQ(Parse(LocalLocation(L"a.patchinfo")), PatchesAvailable);
    ExpectTheTestList(list_);
}

TEST_F(PatchListReaderTest, LocalFilesThatAreNoList) {
    Serve(L"empty.patchinfo", "");
    Serve(L"page.patchinfo", "<html><body>Not here</body></html>\r\n");
    Serve(L"nostar.patchinfo", "base\r\nrun|a|1\r\n");
    struct Case {
        const wchar_t* name;
        PatchListResult result;
    };
    const Case cases[] = {{L"missing.patchinfo", NoPatchList},
                          {L"empty.patchinfo", NoPatchList},
                          {L"page.patchinfo", NoPatchList},
                          {L"nostar.patchinfo", BadPatchList},
                          {L"no folder\\a.patchinfo", NoPatchList}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToNarrow(c.name));
        EXPECT_EQ(Parse(LocalLocation(c.name)), c.result);
    }
}

TEST_F(PatchListReaderTest, ListFarBeyondAnyRealSizeIsRefused) {
    std::string huge = "base\n";
    huge += std::string(5 * 1024 * 1024, ';') + "\nrun|a|1\n*\n";
    Serve(L"huge.patchinfo", huge);
    EXPECT_EQ(Parse(LocalLocation(L"huge.patchinfo")), BadPatchList);
}

TEST_F(PatchListReaderTest, HttpsLocationIsAUrlNotALocalPath) {
    // Nothing listens on the port: a URL fails to connect, while a local path would merely be missing.
    const std::string location = "https://127.0.0.1:" + std::to_string(LocalServer::UnusedPort()) + "/a.patchinfo";
    EXPECT_EQ(Parse(location), ConnectionFailed);
}

TEST_F(PatchListReaderTest, ServerDownIsAFailedConnection) {
    for (const char* scheme : {"http", "ftp"}) {
        SCOPED_TRACE(scheme);
        const std::string location =
            std::string(scheme) + "://127.0.0.1:" + std::to_string(LocalServer::UnusedPort()) + "/a.patchinfo";
        EXPECT_EQ(Parse(location), ConnectionFailed);
    }
}

// Only "file not found" means there is no list: a server that answers "try later" or "busy" could not be
// asked, and the player must not be told that the game is up to date.
TEST_F(PatchListReaderTest, FtpRefusalsOtherThanNotFoundAreAFailedConnection) {
    LocalServer server(ServerKind::Ftp, served_.Path());
    ASSERT_TRUE(server.Running());
    const struct {
        const char* name;
        PatchListResult result;
    } cases[] = {
        {"reply-421.patchinfo", ConnectionFailed}, {"reply-450.patchinfo", ConnectionFailed},
        {"reply-530.patchinfo", ConnectionFailed}, {"reply-550.patchinfo", NoPatchList},
        {"missing.patchinfo", NoPatchList},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(server.BaseUrl() + "/" + c.name), c.result) << c.name;
}

// The same list over both kinds of server: found, missing, and an HTML page.
class ServedListTest : public PatchListReaderTest, public ::testing::WithParamInterface<ServerKind> {};

TEST_P(ServedListTest, ListFoundMissingOrAPage) {
    Serve(L"a.patchinfo", kList);
    Serve(L"page.patchinfo", "<html><body>Maintenance</body></html>\n");
    LocalServer server(GetParam(), served_.Path());
    ASSERT_TRUE(server.Running());

    EXPECT_EQ(Parse(server.BaseUrl() + "/a.patchinfo"), PatchesAvailable);
    ExpectTheTestList(list_);
    EXPECT_EQ(Parse(server.BaseUrl() + "/page.patchinfo"), NoPatchList);
    EXPECT_EQ(Parse(server.BaseUrl() + "/missing.patchinfo"), NoPatchList);
}

TEST_P(ServedListTest, SignedListAcceptedTamperedOrUnsignedRefused) {
    InstallKey();
    Serve(L"signed.patchinfo", kList);
    SignServed(L"signed.patchinfo");
    Serve(L"tampered.patchinfo", kList);
    SignServed(L"tampered.patchinfo");
    std::string tampered = kList;
    tampered.replace(tampered.find("game.ivp"), 8, "evil.exe");
    Serve(L"tampered.patchinfo", tampered);
    Serve(L"unsigned.patchinfo", kList);
    LocalServer server(GetParam(), served_.Path());
    ASSERT_TRUE(server.Running());

    EXPECT_EQ(Parse(server.BaseUrl() + "/signed.patchinfo"), PatchesAvailable);
    ExpectTheTestList(list_);
    EXPECT_EQ(Parse(server.BaseUrl() + "/tampered.patchinfo"), RefusedPatchList);
    EXPECT_EQ(list_.Count(), 0u);
    EXPECT_EQ(list_.refusal, ListRefusal::SignatureWrong);
    EXPECT_EQ(Parse(server.BaseUrl() + "/unsigned.patchinfo"), RefusedPatchList);
    EXPECT_EQ(list_.Count(), 0u);
    EXPECT_EQ(list_.refusal, ListRefusal::SignatureMissing);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServedListTest, ::testing::Values(ServerKind::Http, ServerKind::Ftp),
                         [](const auto& info) { return info.param == ServerKind::Http ? "Http" : "Ftp"; });

TEST_F(PatchListReaderTest, SignedLocalList) {
    InstallKey();
    Serve(L"a.patchinfo", kList);
    EXPECT_EQ(Parse(LocalLocation(L"a.patchinfo")), RefusedPatchList);  // no signature yet
    EXPECT_EQ(list_.refusal, ListRefusal::SignatureMissing);
    SignServed(L"a.patchinfo");
    EXPECT_EQ(Parse(LocalLocation(L"a.patchinfo")), PatchesAvailable);
    // The signature of another list does not fit.
    Serve(L"b.patchinfo", std::string(kList) + "\r\n");
    ASSERT_TRUE(
        CopyFileW(served_.PathOf(L"a.patchinfo.sig").c_str(), served_.PathOf(L"b.patchinfo.sig").c_str(), FALSE));
    EXPECT_EQ(Parse(LocalLocation(L"b.patchinfo")), RefusedPatchList);
    EXPECT_EQ(list_.refusal, ListRefusal::SignatureWrong);
}

// A genuine signed list is still refused when it is not the one asked for, when it is older than the
// last update applied with the key, when it has expired, or when a file it names lacks its SHA-256. The
// sequence number of the last update lives in the machine's registry.
TEST_F(PatchListReaderTest, SignedListsAnswerOnlyForTheirRequest) {
    InstallKey();
    struct Case {
        const char* name;
        const char* replaced;  // in kList; empty: the list as it is
        const char* by;
        InstalledProduct request;
        DWORD storedSequence;
        PatchListResult result;
        ListRefusal refusal;  // what the player is told
    };
    const Case cases[] = {
        {"fits", "", "", kRequest, 0, PatchesAvailable, ListRefusal::None},
        {"same sequence again", "", "", kRequest, 500, PatchesAvailable, ListRefusal::None},
        {"other language", "", "", {"IVL3EP1", "german", "1.0"}, 0, RefusedPatchList, ListRefusal::OtherInstallation},
        {"other SKU", "", "", {"IVL3XX", "english", "1.0"}, 0, RefusedPatchList, ListRefusal::OtherInstallation},
        {"other installed version",
         "",
         "",
         {"IVL3EP1", "english", "1.1"},
         0,
         RefusedPatchList,
         ListRefusal::OtherInstallation},
        {"older than the last update", "", "", kRequest, 501, RefusedPatchList, ListRefusal::Older},
        {"expired", "2999-12-31", "2001-01-01", kRequest, 0, RefusedPatchList, ListRefusal::Expired},
        {"no expiry date", ";@expires 2999-12-31", ";", kRequest, 0, RefusedPatchList, ListRefusal::Incomplete},
        {"no sequence", ";@sequence 500", ";", kRequest, 0, RefusedPatchList, ListRefusal::Incomplete},
        {"file without SHA-256", " ;@sha256 9f86", " ; 9f86", kRequest, 0, RefusedPatchList, ListRefusal::Incomplete},
    };
    for (const Case& c : cases) {
        std::string text = kList;
        if (c.replaced[0] != '\0') text.replace(text.find(c.replaced), std::strlen(c.replaced), c.by);
        Serve(L"a.patchinfo", text);
        SignServed(L"a.patchinfo");
        ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateSequence", c.storedSequence));
        EXPECT_EQ(Parse(LocalLocation(L"a.patchinfo"), c.request), c.result) << c.name;
        EXPECT_EQ(list_.verified, c.result == PatchesAvailable) << c.name;
        EXPECT_EQ(list_.Count(), c.result == PatchesAvailable ? 2u : 0u) << c.name;
        EXPECT_EQ(list_.refusal, c.refusal) << c.name;
    }
}

// Without the key the claims decide nothing: the same list is read for any request, and never marked
// verified.
TEST_F(PatchListReaderTest, WithoutAKeyClaimsAreOnlyRead) {
    Serve(L"a.patchinfo", kList);
    EXPECT_EQ(Parse(LocalLocation(L"a.patchinfo"), {"IVL3EP1", "german", "1.1"}), PatchesAvailable);
    ExpectTheTestList(list_);
    EXPECT_FALSE(list_.verified);
}

TEST_F(PatchListReaderTest, WithAKeyAPageIsStillNoList) {
    InstallKey();
    Serve(L"page.patchinfo", "<html>\n");
    EXPECT_EQ(Parse(LocalLocation(L"page.patchinfo")), NoPatchList);
}

TEST_F(PatchListReaderTest, ListCutByADroppedConnectionIsRefused) {
    Serve(L"a.patchinfo", kList);
    LocalServer server(ServerKind::DroppingHttp, served_.Path());
    ASSERT_TRUE(server.Running());
    // Half the list arrives: WinINet reports the early end either as an error or as the end of the data.
    const PatchListResult result = Parse(server.BaseUrl() + "/a.patchinfo");
    EXPECT_TRUE(result == ConnectionFailed || result == BadPatchList) << result;
}

// QueryPatchList asks the update base for "<sku>_<language>_<version>.patchinfo" in lower case.
TEST_F(PatchListReaderTest, QueryBuildsTheLocationFromTheInstalledProduct) {
    const ProductSettings& settings = TheProductSettings();
    std::string name = ToNarrow(settings.GetSku() + L"_" + settings.GetLanguage() + L"_1.0.patchinfo");
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Serve(ToWide(name), kList);
    TheApp().patchBase = ToNarrow(served_.Path());

    MessageBoxWatcher watcher;  // the connecting window must not be a message box: none may appear
    PatchList list;
    EXPECT_EQ(QueryPatchList(MakeUpdateContext(), list), PatchesAvailable);
    ExpectTheTestList(list);
    EXPECT_TRUE(update_test::MessageBoxes(watcher).empty());
    EXPECT_EQ(FindWindowW(L"#32770", update_test::kWindowCaption), nullptr);  // the window is gone

    TheApp().patchBase = ToNarrow(served_.PathOf(L"elsewhere"));
    PatchList none;
    EXPECT_EQ(QueryPatchList(MakeUpdateContext(), none), NoPatchList);
}

}  // namespace
