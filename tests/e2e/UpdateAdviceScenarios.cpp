// What a publisher's mistakes look like to the player: a key file in either form the key tools write, a
// garbage one, an update that leaves the installed version as it was (not applied again and again), the
// messages that say what to do in the player's language, and a base typed with a trailing "/". The
// updates come from nginx on 127.0.0.1; Windows XP mode keeps every update in the launcher's own process.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/TestSigning.h"

namespace {

constexpr char kPatchName[] = "update-1.1.ivp";

// The public key as the key tools print it: PEM text, base64 in lines of 64 characters.
std::vector<uint8_t> PemOf(const std::vector<uint8_t>& der) {
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64;
    if (!CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, nullptr, &length)) return {};
    std::string base64(length, '\0');
    if (!CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, base64.data(), &length)) return {};
    base64.resize(length);
    const std::string pem = "-----BEGIN PUBLIC KEY-----\n" + base64 + "-----END PUBLIC KEY-----\n";
    return {pem.begin(), pem.end()};
}

enum class KeyForm { None, Der, Pem, Garbage };

// An installation of the language with its updates served by nginx from a folder of its own.
struct AdviceSite {
    TestSigningKey key;
    FixtureInstallation fixture;
    std::unique_ptr<LauncherWindowsVersion> xp;
    std::wstring served;
    std::unique_ptr<LocalServer> server;

    // A failure here is fatal for the test.
    void Open(const std::wstring& language, KeyForm form, const std::string& baseSuffix = "") {
        InstallUpdatable(fixture);
        if (language != L"english") {
            fixture.AddLanguage(language);
            fixture.AddGameVersion(L"1.0", language);
            fixture.SetUserLanguage(language);
        }
        if (form != KeyForm::None) ASSERT_TRUE(key.Create());
        if (form == KeyForm::Der) fixture.InstallPublisherKey(key.PublicKeyDer());
        if (form == KeyForm::Pem) fixture.InstallPublisherKey(PemOf(key.PublicKeyDer()));
        if (form == KeyForm::Garbage) fixture.InstallPublisherKey(BytesOf("this is no key\r\n"));
        xp = std::make_unique<LauncherWindowsVersion>(L"winxp");
        served = ServedFolder(fixture);
        ASSERT_TRUE(MakeFolders(served));
        server = std::make_unique<LocalServer>(ServerKind::Http, served);
        ASSERT_TRUE(server->Running());
        fixture.SetBaseUrl(WideAscii(server->BaseUrl() + baseSuffix));
    }
    UpdateSigner Signer() {
        return [this](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); };
    }
    // The paths the server was asked for, in order.
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        for (const std::string& line : server->Requests()) {
            const size_t start = line.find(' ');
            const size_t end = start == std::string::npos ? start : line.find(' ', start + 1);
            if (end != std::string::npos) paths.push_back(line.substr(start + 1, end - start - 1));
        }
        return paths;
    }
    size_t RequestsOf(const std::string& name) const {
        size_t count = 0;
        for (const std::string& path : RequestedPaths())
            if (path == "/" + name) ++count;
        return count;
    }
};

// 1.0 to 1.1 for the language, the whole tree in one patch; without the new SKU file when asked.
UpdateSource UpdateFor(const std::string& language, bool withNewSkuFile = true,
                       const std::string& patchName = kPatchName) {
    std::vector<TreeFile> updated;
    for (const TreeFile& file : UpdatedFiles11())
        if (withNewSkuFile || file.path.find(".SkuDef") == std::string::npos) updated.push_back(file);
    UpdateSource update("IVL3EP1", language, "1.0");
    update.AddTreePatch(patchName, InstalledFiles10(), updated);
    return update;
}

struct KeyFormCase {
    const char* name;
    KeyForm form;
    const char* message;  // empty: the update is applied
};

std::string NameOfKeyFormCase(const ::testing::TestParamInfo<KeyFormCase>& info) {
    return info.param.name;
}

}  // namespace

class PublisherKeyForm : public ::testing::TestWithParam<KeyFormCase> {};

TEST_P(PublisherKeyForm, AcceptsDerAndPemAndNamesAGarbageKey) {
    const KeyFormCase& c = GetParam();
    AdviceSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(L"english", c.form));
    UpdateSource update = UpdateFor("english");
    update.SignWith(site.Signer());
    ASSERT_TRUE(update.Publish(site.served, site.server->BaseUrl()));

    BoxDesk desk;
    const UpdateRun run = RunUpdate(site.fixture, L"-getPatch", desk);
    const bool applies = c.message[0] == '\0';
    ExpectOneMessage(run.outcome, TableText(L"english", "Launcher:Caption"),
                     TableText(L"english", applies ? "Launcher:PatchSuccessful" : c.message),
                     applies ? 0 : kExitUpdateFailed);
    EXPECT_TRUE(applies ? IsUpdated11(site.fixture) : IsUnchanged10(site.fixture));
}

INSTANTIATE_TEST_SUITE_P(Update, PublisherKeyForm,
                         ::testing::Values(KeyFormCase{"Der", KeyForm::Der, ""}, KeyFormCase{"Pem", KeyForm::Pem, ""},
                                           KeyFormCase{"Garbage", KeyForm::Garbage, "PatchGet:PublisherKeyNotUsable"}),
                         NameOfKeyFormCase);

// An update that applies but leaves the newest SKU file at the old version is an error, and the same list
// is not fetched or applied again; a changed list is offered again.
TEST(UpdateLeavingTheVersion, IsAnErrorAndNotAppliedAgainUntilTheListChanges) {
    AdviceSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(L"english", KeyForm::None));
    ASSERT_TRUE(UpdateFor("english", false).Publish(site.served, site.server->BaseUrl()));
    const std::wstring caption = TableText(L"english", "Launcher:Caption");

    BoxDesk desk;
    const UpdateRun first = RunUpdate(site.fixture, L"-getPatch", desk);
    ExpectOneMessage(first.outcome, caption, TableTextAbout(L"english", "PatchGet:UpdateLeftVersion", L"1.0"),
                     kExitUpdateFailed);
    EXPECT_TRUE(GetRegRaw(HKEY_LOCAL_MACHINE, kMainKey, L"RefusedUpdateList").has_value())
        << "the list was not remembered";
    EXPECT_EQ(site.RequestsOf(kPatchName), 1u);

    const UpdateRun again = RunUpdate(site.fixture, L"-getPatch", desk);
    ExpectOneMessage(again.outcome, caption, TableTextAbout(L"english", "PatchGet:UpdateAlreadyTried", L"1.0"),
                     kExitUpdateFailed);
    EXPECT_EQ(site.RequestsOf(kPatchName), 1u) << "the same update was fetched again";

    // The publisher's repair: a list with the new SKU file.
    ASSERT_TRUE(UpdateFor("english", true, "update-1.1-fixed.ivp").Publish(site.served, site.server->BaseUrl()));
    const UpdateRun fixed = RunUpdate(site.fixture, L"-getPatch", desk);
    ExpectOneMessage(fixed.outcome, caption, TableText(L"english", "Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(site.fixture));
}

// The messages that say what to do, each in the player's language, with the file it is about.
namespace {

enum class Mistake {
    ListNotForThisInstallation,  // the list was changed after it was signed
    FileNotForThisInstallation,  // the patch file was changed after it was signed
    FileMissing,                 // the patch file was not uploaded
    GameFileChanged,             // a file of the installation is not the one the patch was made from
    CopyTargetOutside,           // the list copies a file into the base game's folder
};

// The target of that copy, as the list names it.
constexpr char kOutsideTarget[] = "..\\Ironvale 3\\ivl3.exe";

struct AdviceCase {
    const char* name;
    const wchar_t* language;
    Mistake mistake;
    const char* label;
    const wchar_t* subject;  // the file the message names; null when it names none
};

std::string NameOfAdviceCase(const ::testing::TestParamInfo<AdviceCase>& info) {
    return info.param.name;
}

}  // namespace

class UpdateAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(UpdateAdvice, SaysWhatToDoInThePlayersLanguage) {
    const AdviceCase& c = GetParam();
    const bool signedUpdate = c.mistake != Mistake::GameFileChanged;
    AdviceSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(c.language, signedUpdate ? KeyForm::Der : KeyForm::None));
    const std::string language = NarrowAscii(c.language);
    UpdateSource update("IVL3EP1", language, "1.0");
    if (c.mistake == Mistake::CopyTargetOutside)
        update.AddFile(OpCopy, "ivl3.exe", BytesOf("not the base game's program\r\n"), kOutsideTarget);
    update.AddTreePatch(kPatchName, InstalledFiles10(), UpdatedFiles11(),
                        c.mistake == Mistake::FileNotForThisInstallation ? FileFault::TamperedBytes : FileFault::None);
    if (c.mistake == Mistake::ListNotForThisInstallation) update.SetListFault(ListFault::TamperedAfterSigning);
    if (signedUpdate) update.SignWith(site.Signer());
    ASSERT_TRUE(update.Publish(site.served, site.server->BaseUrl()));
    if (c.mistake == Mistake::FileMissing)
        ASSERT_TRUE(DeleteFileW(JoinPath(site.served, WideAscii(kPatchName)).c_str()));
    if (c.mistake == Mistake::GameFileChanged)
        ASSERT_TRUE(WriteBytes(JoinPath(site.fixture.LauncherDir(), L"Data\\units.ini"), std::string("modded\r\n")));

    BoxDesk desk;
    const UpdateRun run = RunUpdate(site.fixture, L"-getPatch", desk);
    const std::wstring expected =
        c.subject != nullptr ? TableTextAbout(c.language, c.label, c.subject) : TableText(c.language, c.label);
    ASSERT_FALSE(run.outcome.boxes.empty());
    // The first message is the one that says what happened, in the body; a failed patch's general
    // message may follow it.
    EXPECT_EQ(run.outcome.boxes[0].text, expected);
    EXPECT_EQ(run.outcome.boxes[0].caption, TableText(c.language, "Launcher:Caption"));
    if (std::wstring(c.language) != L"english")
        EXPECT_NE(TableText(c.language, c.label), TableText(L"english", c.label)) << "the table is not translated";
    EXPECT_TRUE(HasFiles(site.fixture, {InstalledFiles10()[1], InstalledFiles10()[2]})) << "the update changed files";
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateAdvice,
    ::testing::Values(AdviceCase{"ListRefusedEnglish", L"english", Mistake::ListNotForThisInstallation,
                                 "PatchGet:UpdateSignatureInvalid", nullptr},
                      AdviceCase{"ListRefusedGerman", L"german", Mistake::ListNotForThisInstallation,
                                 "PatchGet:UpdateSignatureInvalid", nullptr},
                      AdviceCase{"FileRefusedEnglish", L"english", Mistake::FileNotForThisInstallation,
                                 "PatchGet:UpdateFileNotForThisInstallation", L"update-1.1.ivp"},
                      AdviceCase{"FileRefusedFrench", L"french", Mistake::FileNotForThisInstallation,
                                 "PatchGet:UpdateFileNotForThisInstallation", L"update-1.1.ivp"},
                      AdviceCase{"FileMissingEnglish", L"english", Mistake::FileMissing, "PatchGet:UpdateFileMissing",
                                 L"update-1.1.ivp"},
                      AdviceCase{"FileMissingGerman", L"german", Mistake::FileMissing, "PatchGet:UpdateFileMissing",
                                 L"update-1.1.ivp"},
                      AdviceCase{"GameFileChangedEnglish", L"english", Mistake::GameFileChanged,
                                 "PatchGet:OldFileDiffers", L"Data\\units.ini"},
                      AdviceCase{"GameFileChangedGerman", L"german", Mistake::GameFileChanged,
                                 "PatchGet:OldFileDiffers", L"Data\\units.ini"},
                      AdviceCase{"CopyTargetOutsideEnglish", L"english", Mistake::CopyTargetOutside,
                                 "PatchGet:CopyTargetRefused", L"..\\Ironvale 3\\ivl3.exe"},
                      AdviceCase{"CopyTargetOutsideFrench", L"french", Mistake::CopyTargetOutside,
                                 "PatchGet:CopyTargetRefused", L"..\\Ironvale 3\\ivl3.exe"}),
    NameOfAdviceCase);

// A base typed with a trailing "/" asks the server for the same paths as one without: no "//".
TEST(UpdateBaseWithTrailingSlash, RequestsTheSamePaths) {
    std::vector<std::string> paths[2];
    for (int slash = 0; slash < 2; ++slash) {
        AdviceSite site;
        ASSERT_NO_FATAL_FAILURE(site.Open(L"english", KeyForm::None, slash ? "/" : ""));
        ASSERT_TRUE(UpdateFor("english").Publish(site.served, site.server->BaseUrl()));
        BoxDesk desk;
        const UpdateRun run = RunUpdate(site.fixture, L"-getPatch", desk);
        ExpectOneMessage(run.outcome, TableText(L"english", "Launcher:Caption"),
                         TableText(L"english", "Launcher:PatchSuccessful"), 0);
        for (std::string path : site.RequestedPaths()) {
            EXPECT_EQ(path.find("//"), std::string::npos) << path;
            paths[slash].push_back(path.substr(0, path.find('?')));  // without the list's cache breaker
        }
    }
    EXPECT_FALSE(paths[0].empty());
    EXPECT_EQ(paths[0], paths[1]);
}

// The diagnostic log: written with the switch or the machine's value, never without, and never with the
// password of a location.
namespace {

struct LogCase {
    const char* name;
    const wchar_t* arguments;
    bool machineValue;               // "UpdateLog" set to 1
    bool ftpBaseWithPassword;        // BaseURL "ftp://player:s3cret@127.0.0.1:<port>" (an FTP server of its own)
    std::vector<std::string> lines;  // texts the log holds; empty: no log at all
};

std::string NameOfLogCase(const ::testing::TestParamInfo<LogCase>& info) {
    return info.param.name;
}

constexpr char kPassword[] = "s3cret";

}  // namespace

class UpdateDiagnosticLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(UpdateDiagnosticLog, IsWrittenOnlyWhenAskedForAndHoldsNoPassword) {
    const LogCase& c = GetParam();
    AdviceSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(L"english", KeyForm::None));
    ASSERT_TRUE(UpdateFor("english").Publish(site.served, site.server->BaseUrl()));
    std::unique_ptr<LocalServer> ftp;
    if (c.ftpBaseWithPassword) {
        ftp = std::make_unique<LocalServer>(ServerKind::Ftp, site.served);
        ASSERT_TRUE(ftp->Running());
        const std::string base = ftp->BaseUrl();
        site.fixture.SetBaseUrl(WideAscii("ftp://player:" + std::string(kPassword) + "@" + base.substr(6)));
    }
    if (c.machineValue) ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateLog", 1));
    // Wine runs every program as the full half of a split administrator's token, as the prompt elevates
    // one: the log is in "Logs" under the installation, never in the user's temporary folder.
    const std::wstring logPath = JoinPath(site.fixture.LauncherDir(), L"Logs\\IVL3EP1-update.log");
    const std::wstring userLogPath = JoinPath(site.fixture.TempDir(), L"IVL3EP1-update.log");

    BoxDesk desk;
    const UpdateRun run = RunUpdate(site.fixture, c.arguments, desk);
    ASSERT_FALSE(run.outcome.boxes.empty());
    std::string log;
    const bool written = ReadBytes(logPath, log);
    EXPECT_EQ(written, !c.lines.empty()) << log;
    for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    std::string userLog;
    EXPECT_FALSE(ReadBytes(userLogPath, userLog)) << userLog;
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateDiagnosticLog,
    ::testing::Values(LogCase{"WithoutTheSwitch", L"-getPatch", false, false, {}},
                      LogCase{"WithTheSwitch",
                              L"-getPatch -logUpdate",
                              false,
                              false,
                              {"patch list: reading http://127.0.0.1:", "ivl3ep1_english_1.0.patchinfo", "key: none",
                               "claims: sku 'IVL3EP1' language 'english' from '1.0'", "/update-1.1.ivp: stored",
                               "apply: entry 0", "before 1.0, after 1.1"}},
                      LogCase{"MachineValueAndAPasswordInTheBase",
                              L"-getPatch",
                              true,
                              true,
                              {"update check: base ftp://127.0.0.1:", "patch list: reading ftp://127.0.0.1:"}}),
    NameOfLogCase);
