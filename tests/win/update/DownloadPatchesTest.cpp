// Fetching the patch files into "patches" of the installation: from a local folder, nginx and an FTP
// server; short data, long data, wrong hashes, dropped connections, Cancel, and signatures.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "launcher/platform/TextConversion.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/download/PartialRecord.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "patchkit/Sha256.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FolderLink.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSigning.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using update_test::InstallationTest;

std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
    return bytes;
}

uint32_t HashOf(const std::vector<uint8_t>& bytes) {
    return PatchFileHash(bytes.data(), bytes.size());
}

const TestSigningKey& SigningKey() {
    static TestSigningKey key;
    static bool created = key.Create();
    EXPECT_TRUE(created);
    return key;
}

PatchEntry Entry(PatchOp op, const std::string& name, const std::vector<uint8_t>& bytes) {
    PatchEntry entry;
    entry.op = op;
    entry.name = name;
    entry.size = static_cast<int32_t>(bytes.size());
    entry.hash = HashOf(bytes);
    return entry;
}

class DownloadPatchesTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        ASSERT_FALSE(served_.Path().empty());
    }
    // name as in the list, "/" between folders.
    void Serve(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::wstring path = ToWide(name);
        for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
        ASSERT_TRUE(served_.WriteFile(path, bytes));
    }
    PatchList ListAt(const std::string& base, std::vector<PatchEntry> entries) const {
        PatchList list;
        list.baseUrl = base + "/";
        list.entries = std::move(entries);
        return list;
    }
    std::string LocalBase() const { return ToNarrow(served_.Path()); }
    std::optional<std::string> Stored(int index) const { return ReadFileBytes(StoredPath(index)); }
    void ExpectStored(int index, const std::vector<uint8_t>& bytes) const {
        const std::optional<std::string> stored = Stored(index);
        ASSERT_TRUE(stored.has_value()) << index;
        EXPECT_TRUE(*stored == std::string(bytes.begin(), bytes.end())) << index;
    }

    TempFolder served_;
};

TEST_F(DownloadPatchesTest, FilesAreStoredByListPositionAndLocalOperationsSkipped) {
    const std::vector<uint8_t> patch = Pattern(40000, 1);  // three transfer blocks
    const std::vector<uint8_t> program = Pattern(7, 2);
    Serve("game.ivp", patch);
    Serve("setup.exe", program);
    Serve("empty.dat", {});
    Store(7, {1, 2, 3});  // a file of an earlier run goes

    PatchEntry localCopy;
    localCopy.op = OpLocalCopy;
    localCopy.name = "old.ini";
    localCopy.size = 3;
    PatchEntry self;
    self.op = OpPatchSelf;
    self.name = "IVL3EP1.exe";
    const PatchList list = ListAt(LocalBase(), {localCopy, Entry(OpPatch, "game.ivp", patch), self,
                                                Entry(OpRun, "setup.exe", program), Entry(OpCopy, "empty.dat", {})});
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), list), DownloadDone);

    EXPECT_FALSE(PathExists(StoredPath(0)));
    ExpectStored(1, patch);
    EXPECT_FALSE(PathExists(StoredPath(2)));
    ExpectStored(3, program);
    ExpectStored(4, {});
    EXPECT_FALSE(PathExists(StoredPath(7)));
}

TEST_F(DownloadPatchesTest, ListsWithNothingToFetch) {
    PatchEntry localCopy;
    localCopy.op = OpLocalCopy;
    localCopy.name = "a";
    PatchEntry self;
    self.op = OpPatchSelf;
    self.name = "b";
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(LocalBase(), {localCopy, self})), DownloadDone);
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(LocalBase(), {})), DownloadDone);
    EXPECT_TRUE(PathExists(folder_.PathOf(L"patches")));
    EXPECT_FALSE(PathExists(StoredPath(0)));
}

// A "patches" that leads elsewhere is neither emptied nor written to.
TEST_F(DownloadPatchesTest, APatchesFolderThatIsALinkIsNotUsed) {
    const std::vector<uint8_t> patch = Pattern(100, 3);
    Serve("game.ivp", patch);
    TempFolder elsewhere;
    ASSERT_TRUE(elsewhere.WriteFile(L"theirs.txt", std::string("kept")));
    ASSERT_TRUE(MakeFolderLink(folder_.PathOf(L"patches"), elsewhere.Path())) << "no link could be made here";
    const DownloadResult result =
        DownloadPatches(MakeUpdateContext(), ListAt(LocalBase(), {Entry(OpPatch, "game.ivp", patch)}));
    RemoveFolderLink(folder_.PathOf(L"patches"));
    EXPECT_EQ(result, DownloadFailed);
    EXPECT_EQ(ReadFileBytes(elsewhere.PathOf(L"theirs.txt")), "kept");
    EXPECT_FALSE(PathExists(elsewhere.PathOf(L"00000000.dat")));
}

TEST_F(DownloadPatchesTest, FailuresOfOneFile) {
    const std::vector<uint8_t> bytes = Pattern(20000, 3);
    Serve("a.ivp", bytes);
    PatchEntry wrongHash = Entry(OpPatch, "a.ivp", bytes);
    wrongHash.hash ^= 1;
    PatchEntry tooLong = Entry(OpPatch, "a.ivp", bytes);
    tooLong.size += 1;
    PatchEntry negative = Entry(OpPatch, "a.ivp", bytes);
    negative.size = -1;
    struct Case {
        const char* name;
        PatchEntry entry;
        DownloadResult result;
    };
    const Case cases[] = {{"wrong hash", wrongHash, DownloadFileRefused},
                          {"size beyond the data", tooLong, DownloadFileRefused},
                          {"negative size", negative, DownloadFileRefused},
                          {"missing file", Entry(OpPatch, "missing.ivp", bytes), DownloadFileMissing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failedFile;
        EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(LocalBase(), {c.entry}), &failedFile), c.result);
        EXPECT_EQ(failedFile, c.entry.name);
        // A file that fails is deleted: nothing unchecked is left under the stored name or the arriving one.
        EXPECT_FALSE(Stored(0).has_value());
        EXPECT_FALSE(PathExists(StoredPath(0) + L".part"));
    }
}

// A kept partial file is continued from a local base by a seek, but only when its record names the entry.
// The served file differs from the listed one in its first bytes only: the download passes its checks
// when it keeps the partial's first 65536 bytes and takes the rest, and fails when it starts over.
TEST_F(DownloadPatchesTest, AKeptPartialIsContinuedOnlyForItsOwnEntry) {
    const std::vector<uint8_t> patch = Pattern(100000, 9);
    std::vector<uint8_t> served = patch;
    for (size_t i = 0; i < 100; ++i) served[i] ^= 0x5A;
    Serve("game.ivp", served);
    const PatchList list = ListAt(LocalBase(), {Entry(OpPatch, "game.ivp", patch)});
    for (const bool matching : {true, false}) {
        SCOPED_TRACE(matching ? "record of the entry" : "record of another entry");
        ASSERT_TRUE(MakeFolders(folder_.PathOf(L"patches")));
        ASSERT_TRUE(WriteBytes(StoredPath(0) + L".part", std::vector<uint8_t>(patch.begin(), patch.begin() + 70000)));
        PartialRecord record{PartialBinding(list, 0), patch.size()};
        if (!matching) record.binding += "x";
        ASSERT_TRUE(WriteBytes(StoredPath(0) + L".part.rec", FormatPartialRecord(record)));

        EXPECT_EQ(DownloadPatches(MakeUpdateContext(), list), matching ? DownloadDone : DownloadFileRefused);
        if (matching) ExpectStored(0, patch);
        EXPECT_EQ(Stored(0).has_value(), matching);
        EXPECT_FALSE(PathExists(StoredPath(0) + L".part"));
        EXPECT_FALSE(PathExists(StoredPath(0) + L".part.rec"));
    }
}

TEST_F(DownloadPatchesTest, LaterFailureKeepsTheEarlierFiles) {
    const std::vector<uint8_t> first = Pattern(100, 4);
    Serve("first.ivp", first);
    std::string failedFile;
    EXPECT_EQ(
        DownloadPatches(MakeUpdateContext(),
                        ListAt(LocalBase(), {Entry(OpPatch, "first.ivp", first), Entry(OpPatch, "second.ivp", first)}),
                        &failedFile),
        DownloadFileMissing);
    EXPECT_EQ(failedFile, "second.ivp");
    ExpectStored(0, first);
}

// The same download from both kinds of server; data longer than the list says is another file.
class ServedDownloadTest : public DownloadPatchesTest, public ::testing::WithParamInterface<ServerKind> {};

TEST_P(ServedDownloadTest, FilesFetchedAndLongDataRefused) {
    const std::vector<uint8_t> patch = Pattern(70000, 5);
    const std::vector<uint8_t> longer = Pattern(5000, 6);
    const std::vector<uint8_t> cut(longer.begin(), longer.begin() + 3000);
    Serve("dir/game.ivp", patch);
    Serve("longer.dat", longer);
    Serve("empty.dat", {});
    LocalServer server(GetParam(), served_.Path());
    ASSERT_TRUE(server.Running());

    const PatchList list =
        ListAt(server.BaseUrl(), {Entry(OpPatch, "dir/game.ivp", patch), Entry(OpLocalCopySku, "empty.dat", {})});
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), list), DownloadDone);
    ExpectStored(0, patch);
    ExpectStored(1, {});

    // The first 3000 bytes would pass every check of the entry; the 2000 after them say it is not the file.
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {Entry(OpRunReboot, "longer.dat", cut)})),
              DownloadFileRefused);
    EXPECT_FALSE(Stored(0).has_value());
    EXPECT_FALSE(PathExists(StoredPath(0) + L".part"));

    PatchEntry wrong = Entry(OpPatch, "dir/game.ivp", patch);
    wrong.hash += 1;
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {wrong})), DownloadFileRefused);
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {Entry(OpPatch, "missing.ivp", patch)})),
              DownloadFileMissing);
}

// The SHA-256 a list gives is checked over the bytes as they arrive, across many hash blocks.
TEST_P(ServedDownloadTest, ListedSha256IsChecked) {
    const std::vector<uint8_t> patch = Pattern(100000, 8);
    Serve("game.ivp", patch);
    LocalServer server(GetParam(), served_.Path());
    ASSERT_TRUE(server.Running());
    PatchEntry entry = Entry(OpPatch, "game.ivp", patch);
    entry.sha256 = Sha256Hex(patch.data(), patch.size());
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {entry})), DownloadDone);
    ExpectStored(0, patch);

    entry.sha256[10] = entry.sha256[10] == '0' ? '1' : '0';
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {entry})), DownloadFileRefused);
    EXPECT_FALSE(Stored(0).has_value()) << "a file with the wrong SHA-256 was stored";
}

TEST_P(ServedDownloadTest, SignedFilesAcceptedTamperedOrUnsignedRefused) {
    ASSERT_TRUE(SigningKey().WritePublicKey(folder_.PathOf(L"publisher.key")));
    const std::vector<uint8_t> good = Pattern(30000, 7);
    std::vector<uint8_t> tampered = good;
    tampered[12345] ^= 0x20;
    Serve("good.ivp", good);
    ASSERT_TRUE(SigningKey().SignFile(served_.PathOf(L"good.ivp")));
    Serve("tampered.ivp", good);
    ASSERT_TRUE(SigningKey().SignFile(served_.PathOf(L"tampered.ivp")));
    Serve("tampered.ivp", tampered);  // the list's hash is made for the tampered bytes
    Serve("unsigned.ivp", good);
    LocalServer server(GetParam(), served_.Path());
    ASSERT_TRUE(server.Running());

    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {Entry(OpPatch, "good.ivp", good)})),
              DownloadDone);
    ExpectStored(0, good);
    EXPECT_EQ(
        DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {Entry(OpPatch, "good.ivp", good),
                                                                       Entry(OpPatch, "tampered.ivp", tampered)})),
        DownloadFileRefused);
    // A file without its signature beside it is one the publisher did not upload in whole.
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {Entry(OpPatch, "unsigned.ivp", good)})),
              DownloadSignatureMissing);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServedDownloadTest, ::testing::Values(ServerKind::Http, ServerKind::Ftp),
                         [](const auto& info) { return info.param == ServerKind::Http ? "Http" : "Ftp"; });

TEST_F(DownloadPatchesTest, SignedFilesFromALocalFolder) {
    ASSERT_TRUE(SigningKey().WritePublicKey(folder_.PathOf(L"publisher.key")));
    const std::vector<uint8_t> bytes = Pattern(17000, 8);
    Serve("a.ivp", bytes);
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(LocalBase(), {Entry(OpPatch, "a.ivp", bytes)})),
              DownloadSignatureMissing);
    ASSERT_TRUE(SigningKey().SignFile(served_.PathOf(L"a.ivp")));
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(LocalBase(), {Entry(OpPatch, "a.ivp", bytes)})),
              DownloadDone);
}

// A server that always drops the connection half-way: the retries (with short waits here) never get
// further, the download fails, and what arrived is kept only under its arriving name, with its record.
TEST_F(DownloadPatchesTest, DroppedConnectionFails) {
    ScopedEnvironment retry(L"IVL3_UPDATE_RETRY_MS", L"100");
    const std::vector<uint8_t> bytes = Pattern(50000, 9);
    Serve("a.ivp", bytes);
    LocalServer server(ServerKind::DroppingHttp, served_.Path());
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(DownloadPatches(MakeUpdateContext(), ListAt(server.BaseUrl(), {Entry(OpPatch, "a.ivp", bytes)})),
              DownloadFailed);
    EXPECT_FALSE(Stored(0).has_value());
    const std::optional<std::string> kept = ReadFileBytes(StoredPath(0) + L".part");
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(*kept == std::string(bytes.begin(), bytes.begin() + kept->size())) << kept->size();
    EXPECT_TRUE(PathExists(StoredPath(0) + L".part.rec"));
    // Every try got the first half again: the retries were all made, then given up.
    EXPECT_GE(server.Requests().size(), 6u);
}

// Clicks the progress window's Cancel button, the way a user does, once its file line names file 2.
// Reading the text from this thread is answered by the download loop whenever it pumps its messages.
class CancelOnSecondFile {
public:
    CancelOnSecondFile() : thread_([this] { Watch(); }) {}
    ~CancelOnSecondFile() {
        stop_ = true;
        thread_.join();
    }
    bool Clicked() const { return clicked_; }
    std::wstring FileLine() const { return fileLine_; }

private:
    void Watch() {
        while (!stop_ && !clicked_) {
            HWND window = FindWindowW(L"#32770", update_test::kWindowCaption);
            wchar_t text[256] = {};
            // With a time limit: the window's thread may stop pumping (and end the test) at any moment.
            if (window && Send(GetDlgItem(window, kFileTextId), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text)) &&
                wcsstr(text, L"File 2 of 2")) {
                fileLine_ = text;
                clicked_ = Send(GetDlgItem(window, kCancelButtonId), BM_CLICK, 0, 0);
            }
            Sleep(1);
        }
    }
    static bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR result = 0;
        return window && SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
    }
    std::atomic<bool> stop_{false};
    std::atomic<bool> clicked_{false};
    std::wstring fileLine_;
    std::thread thread_;
};

TEST_F(DownloadPatchesTest, CancelDuringTheSecondFile) {
    const std::vector<uint8_t> first = Pattern(30000, 10);
    const std::vector<uint8_t> second = Pattern(16 * 1024 * 1024, 11);
    Serve("first.ivp", first);
    Serve("second.ivp", second);
    LocalServer server(ServerKind::Http, served_.Path());
    ASSERT_TRUE(server.Running());
    const PatchList list =
        ListAt(server.BaseUrl(), {Entry(OpPatch, "first.ivp", first), Entry(OpPatch, "second.ivp", second)});

    int result = -1;
    std::wstring fileLine;
    {
        CancelOnSecondFile canceller;
        result = DownloadPatches(MakeUpdateContext(), list);
        EXPECT_TRUE(canceller.Clicked());
        fileLine = canceller.FileLine();
    }
    EXPECT_EQ(result, DownloadFailed);
    EXPECT_EQ(fileLine, L"File 2 of 2: second.ivp");
    EXPECT_TRUE(PatchProgressDialog::Cancelled());
    ExpectStored(0, first);
    EXPECT_FALSE(Stored(1).has_value()) << "the cancelled file got its stored name";
    // What arrived is kept under its arriving name, with the record that binds it to the entry.
    EXPECT_EQ(PathExists(StoredPath(1) + L".part"), PathExists(StoredPath(1) + L".part.rec"));
    EXPECT_EQ(FindWindowW(L"#32770", update_test::kWindowCaption), nullptr);
}

}  // namespace
