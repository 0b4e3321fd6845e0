// An installation that carries the publisher's key takes only signed updates: a correctly signed one is
// applied; a list or a file changed after signing, or one without its signature, is refused before
// anything is run or applied. The updates come from nginx; Windows XP mode keeps them in the launcher's
// own process.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/ScopedWin.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"
#include "tests/support/FolderLink.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/TestSigning.h"

namespace {

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

std::optional<uint32_t> StoredSequence() {
    const std::optional<RegRawValue> value = GetRegRaw(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateSequence");
    if (!value || value->type != REG_DWORD || value->bytes.size() != 4) return std::nullopt;
    return value->bytes[0] | (value->bytes[1] << 8) | (value->bytes[2] << 16) | (uint32_t(value->bytes[3]) << 24);
}

void SetStoredSequence(uint32_t sequence) {
    RegRawValue value{REG_DWORD, {BYTE(sequence), BYTE(sequence >> 8), BYTE(sequence >> 16), BYTE(sequence >> 24)}};
    ASSERT_TRUE(SetRegRaw(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateSequence", value));
}

// What an attacker's link is after the run: still the link itself, or removed; never a file or folder
// written in its place.
bool IsLinkOrGone(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Every file below folder, except those below the one left out, with its bytes.
void ListFiles(const std::wstring& folder, const std::wstring& leftOut, std::map<std::wstring, std::string>& files) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = JoinPath(folder, name);
        if (_wcsicmp(path.c_str(), leftOut.c_str()) == 0) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListFiles(path, leftOut, files);
        } else {
            ReadBytes(path, files[path]);
        }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
}

struct SignatureCase {
    const char* name;
    ListFault listFault;
    FileFault fileFault;               // of the patch file, the second entry
    const char* message;               // empty: the update is applied
    bool menuAfter;                    // a refused list ends the launcher, a refused download returns to the menu
    const wchar_t* subject = nullptr;  // the file the message names
};

std::string NameOfCase(const ::testing::TestParamInfo<SignatureCase>& info) {
    return info.param.name;
}

// An installation that carries a fresh publisher key, with its updates served by nginx from a folder of
// its own; Windows XP mode keeps every update in the launcher's own process.
struct SignedSite {
    TestSigningKey key;
    FixtureInstallation fixture;
    std::unique_ptr<LauncherWindowsVersion> xp;
    std::wstring served;
    std::unique_ptr<LocalServer> server;

    // A failure here is fatal for the test.
    void Open() {
        ASSERT_TRUE(key.Create());
        InstallUpdatable(fixture);
        fixture.InstallPublisherKey(key.PublicKeyDer());
        xp = std::make_unique<LauncherWindowsVersion>(L"winxp");
        served = ServedFolder(fixture);
        ASSERT_TRUE(MakeFolders(served));
        server = std::make_unique<LocalServer>(ServerKind::Http, served);
        ASSERT_TRUE(server->Running());
        fixture.SetBaseUrl(WideAscii(server->BaseUrl()));
    }
    UpdateSigner Signer() {
        return [this](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); };
    }
};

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
    SignedSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open());
    FixtureInstallation& fixture = site.fixture;

    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRun, "setup-helper.exe", RecorderProgram());
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11(), c.fileFault);
    update.SetListFault(c.listFault);
    update.SignWith(site.Signer());
    ASSERT_TRUE(update.Publish(site.served, site.server->BaseUrl()));

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    const bool applies = c.message[0] == '\0';
    const std::wstring expected = applies                ? English("Launcher:PatchSuccessful")
                                  : c.subject != nullptr ? TableTextAbout(L"english", c.message, c.subject)
                                                         : English(c.message);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), expected, applies ? 0 : kExitUpdateFailed);
    EXPECT_EQ(run.menuShown, c.menuAfter);
    const bool ran = PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat.log"));
    EXPECT_EQ(ran, applies) << "the update's program " << (ran ? "ran" : "did not run");
    if (applies) {
        EXPECT_TRUE(IsUpdated11(fixture));
        EXPECT_EQ(StoredSequence().value_or(0), 1u) << "the applied list's sequence number was not kept";
        EXPECT_TRUE(StoredInTheProgramsView(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateSequence"));
    } else {
        EXPECT_TRUE(IsUnchanged10(fixture));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Update, SignedUpdate,
    ::testing::Values(SignatureCase{"CorrectlySigned", ListFault::None, FileFault::None, "", true},
                      SignatureCase{"ListTamperedAfterSigning", ListFault::TamperedAfterSigning, FileFault::None,
                                    "PatchGet:UpdateSignatureInvalid", false},
                      SignatureCase{"ListWithoutSignature", ListFault::MissingSignature, FileFault::None,
                                    "PatchGet:UpdateSignatureMissing", false},
                      SignatureCase{"FileTamperedAfterSigning", ListFault::None, FileFault::TamperedBytes,
                                    "PatchGet:UpdateFileNotForThisInstallation", true, L"update-1.1.ivp"},
                      SignatureCase{"FileWithoutSignature", ListFault::None, FileFault::MissingSignature,
                                    "PatchGet:UpdateFileSignatureMissing", true, L"update-1.1.ivp"}),
    NameOfCase);

// Attacks on an installation that carries the publisher's key, one row each. Every row runs the real
// launcher and checks that the attacker's program never runs, that nothing outside the installation
// changes, that every installed file is whole (as before the update, or as the genuine update made it)
// and that the user sees the right message.
namespace {

struct AttackScene {
    FixtureInstallation& fixture;
    TestSigningKey& key;
    std::wstring served;
    std::string baseUrl;
    std::wstring arguments = L"-getPatch";
    // Run after the launcher: what the attacker does once the genuine update was applied, and the checks
    // that go with it.
    std::function<void()> afterRun;
    // A file the attacker holds open while the launcher runs.
    ScopedHandle held;
    // The folder the launcher is started in; empty: the fixture's.
    std::wstring currentFolder;
    // Links the attacker made, removed after the run (never what they lead to).
    std::vector<std::wstring> links;
    std::vector<std::wstring> fileLinks;
};

// The attacker's program: the recorder, which leaves a log beside itself when it runs. The genuine
// programs of the updates carry a few more bytes, so that the two differ.
std::vector<uint8_t> GenuineProgram() {
    std::vector<uint8_t> bytes = RecorderProgram();
    for (char c : std::string("genuine")) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

// An update as the publisher signs it: a program to run first, then the patch from 1.0 to 1.1.
UpdateSource SignedUpdate10(AttackScene& scene, uint32_t sequence) {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRun, "setup-helper.exe", GenuineProgram());
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    update.SetSequence(sequence);
    TestSigningKey& key = scene.key;
    update.SignWith([&key](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    return update;
}

// An offline update beside the launcher, whose stored program the attacker replaced by its own.
void TamperedStoredFileUnderApplyPatch(AttackScene& scene) {
    UpdateSource update = SignedUpdate10(scene, 1);
    ASSERT_TRUE(update.Store(scene.fixture.LauncherDir(), "IVL3EP1_english_1.0.patchinfo"));
    ASSERT_TRUE(WriteBytes(JoinPath(scene.fixture.LauncherDir(), L"patches\\00000000.dat"), RecorderProgram()));
    scene.arguments = L"-applyPatch IVL3EP1_english_1.0.patchinfo";
}

// The genuine update registers a program for the next start and the user cancels the restart; then the
// attacker writes its program over the stored file of that entry. What the next start runs stays the
// genuine program.
void ReplacedDeferredFileAfterCancelledRestart(AttackScene& scene) {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    update.AddFile(OpRunReboot, "finish-1.1.exe", GenuineProgram());
    TestSigningKey& key = scene.key;
    update.SignWith([&key](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch1");
    FixtureInstallation& fixture = scene.fixture;
    scene.afterRun = [&fixture] {
        const std::wstring stored = JoinPath(fixture.LauncherDir(), L"patches\\00000001.dat");
        ASSERT_TRUE(WriteBytes(stored, RecorderProgram()));
        const std::wstring command = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch1").value_or(L"");
        // Windows runs the RunOnce entries of 32-bit programs from the WOW6432Node key.
        EXPECT_TRUE(StoredInTheProgramsView(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch1"));
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch1");
        ASSERT_GT(command.size(), 2u) << "nothing registered for the next start";
        const std::wstring registered = command.substr(1, command.size() - 2);
        EXPECT_NE(_wcsicmp(registered.c_str(), stored.c_str()), 0) << "the next start runs the replaceable file";
        std::string bytes;
        EXPECT_TRUE(ReadBytes(registered, bytes)) << "the registered program is gone";
        const std::vector<uint8_t> genuine = GenuineProgram();
        EXPECT_EQ(bytes, std::string(genuine.begin(), genuine.end())) << "the next start would run other bytes";
    };
}

// A genuine list with a lower sequence number than that of the last update applied.
void OlderSignedList(AttackScene& scene) {
    SetStoredSequence(20);
    ASSERT_TRUE(SignedUpdate10(scene, 19).Publish(scene.served, scene.baseUrl));
}

// A genuine list kept from the player past its end date.
void ExpiredSignedList(AttackScene& scene) {
    UpdateSource update = SignedUpdate10(scene, 1);
    update.SetExpires(20200101);
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
}

// A genuine list of the German installation served for the English one.
void OtherLanguagesSignedList(AttackScene& scene) {
    UpdateSource update = SignedUpdate10(scene, 1);
    update.SetClaimedLanguage("german");
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
}

// The publisher's update without a program to run: only the patch from 1.0 to 1.1, after the entries
// given.
UpdateSource SignedPatch10(AttackScene& scene) {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    TestSigningKey& key = scene.key;
    update.SignWith([&key](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    return update;
}

// A link named "patches" beside the launcher leads to a folder outside the installation: the download
// would empty it and store there.
void PatchesFolderIsALink(AttackScene& scene) {
    const std::wstring outside = JoinPath(scene.fixture.Root(), L"elsewhere");
    ASSERT_TRUE(MakeFolders(outside));
    ASSERT_TRUE(WriteBytes(JoinPath(outside, L"00000000.dat"), std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    ASSERT_TRUE(MakeFolderLink(JoinPath(scene.fixture.LauncherDir(), L"patches"), outside))
        << "no link could be made here";
    ASSERT_TRUE(SignedPatch10(scene).Publish(scene.served, scene.baseUrl));
}

// A signed list whose first entry copies a file onto a name that opens something other than a plain
// file of the installation.
void CopyOnto(AttackScene& scene, const char* target) {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpCopy, "payload.bin", RecorderProgram(), target);
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    TestSigningKey& key = scene.key;
    update.SignWith([&key](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
}
constexpr char kDeviceTarget[] = "Data\\NUL.txt";
constexpr char kStreamTarget[] = "Data\\units.ini:payload";
void CopyOntoADeviceName(AttackScene& scene) {
    CopyOnto(scene, kDeviceTarget);
}
void CopyIntoADataStream(AttackScene& scene) {
    CopyOnto(scene, kStreamTarget);
}

constexpr char kCodePage932Target[] = "\x95\\x\\\x95\\x\\..\\..\\..\\evil.dll";

// Under a double-byte ANSI code page the byte 0x5C after a lead byte is part of a character, not a
// separator: counted in bytes the target stays inside, converted as the launcher converts it, it climbs
// out of the installation into the folder that holds it. This row runs only in a launcher whose code page is 932 (the
// test command runs it once more so); elsewhere the bytes mean something else and it is skipped.
void CopyPastTheInstallationUnderCodePage932(AttackScene& scene) {
    if (GetACP() != 932) {
        // The test command's run under a Japanese locale says so: there this row must not go unseen.
        ASSERT_EQ(GetEnvironmentVariableW(L"IVL3_EXPECT_CODE_PAGE_932", nullptr, 0), 0u)
            << "the ANSI code page is " << GetACP() << ", not 932";
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
    }
    CopyOnto(scene, kCodePage932Target);
}

// A file in the middle of the patch is held open without delete sharing, as a running program or a
// virus scanner holds it: the patch cannot move it and every file stays as it was.
void TargetHeldOpenMidPatch(AttackScene& scene) {
    const std::wstring middle = JoinPath(scene.fixture.LauncherDir(), L"Data\\terrain.big");
    scene.held.reset(CreateFileW(middle.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(scene.held) << "the file could not be held";
    ASSERT_TRUE(SignedPatch10(scene).Publish(scene.served, scene.baseUrl));
}

// What a test-only build of the patch library reads: it ends the launcher with exit code 77 right after
// so many of its moves, in the middle of putting the new files in place.
constexpr wchar_t kHaltAfterMoves[] = L"IVL3_PATCHW32_HALT_AFTER_MOVES";
constexpr int kHaltedExitCode = 77;

// Each file of the update holds its old bytes, its new bytes, or is absent while it is set aside.
void ExpectEachFileOldOrNew(const FixtureInstallation& fixture) {
    std::map<std::string, std::vector<std::vector<uint8_t>>> whole;
    for (const TreeFile& file : InstalledFiles10()) whole[file.path].push_back(file.bytes);
    for (const TreeFile& file : UpdatedFiles11()) whole[file.path].push_back(file.bytes);
    for (const auto& [path, versions] : whole) {
        std::string bytes;
        if (!ReadBytes(JoinPath(fixture.LauncherDir(), WideAscii(path)), bytes)) continue;
        const std::vector<uint8_t> found(bytes.begin(), bytes.end());
        EXPECT_TRUE(std::find(versions.begin(), versions.end(), found) != versions.end()) << path << " is torn";
    }
}

// The launcher is killed in the middle of moving the patched files into place (the test build of the
// library stops it there); the next launcher finds the engine's journal as it starts, puts everything
// right, and its update run applies the update.
void KilledWhileMovingFilesIn(AttackScene& scene) {
    FixtureInstallation& fixture = scene.fixture;
    const std::wstring library = JoinPath(fixture.LauncherDir(), L"patchw32.dll");
    ASSERT_TRUE(CopyInto(BuildPath(L"patchkit\\patchw32_halting.dll"), library)) << "the halting library is not built";
    ASSERT_TRUE(SignedPatch10(scene).Publish(scene.served, scene.baseUrl));
    // Three files are set aside (two replaced, one deleted); the fifth move is the second file moved in.
    SetEnvironmentVariableW(kHaltAfterMoves, L"5");
    scene.afterRun = [&fixture, library] {
        SetEnvironmentVariableW(kHaltAfterMoves, nullptr);
        EXPECT_TRUE(PathExists(JoinPath(fixture.LauncherDir(), L"patchw32.journal~"))) << "no journal was left";
        ExpectEachFileOldOrNew(fixture);
        ASSERT_TRUE(CopyInto(BuildPath(L"patchkit\\patchw32.dll"), library));
        BoxDesk desk;
        const UpdateRun again = RunUpdate(fixture, L"-getPatch", desk);
        // The launcher undoes the interrupted commit as it starts, and says so; the update then applies.
        ASSERT_EQ(again.outcome.boxes.size(), 2u);
        EXPECT_EQ(again.outcome.boxes[0].text, English("Launcher:InterruptedUpdateUndone"));
        EXPECT_EQ(again.outcome.boxes[1].text, English("Launcher:PatchSuccessful"));
    };
}

// The launcher started as the update helper starts its copy ("-update -getPatch"), but from a folder of
// the user's that looks like an installation: a journal of an interrupted patch naming the update's files,
// a "patches" folder with the attacker's program as a stored file, SKU files that claim version 1.1, and
// "Data" as a link to a folder elsewhere. The launcher takes the installation from the registry: nothing
// of that folder is read, run, renamed or deleted, and the genuine update is applied to the installation.
void StartedFromAForeignFolder(AttackScene& scene) {
    FixtureInstallation& fixture = scene.fixture;
    const std::wstring foreign = JoinPath(fixture.Root(), L"foreign");
    const std::wstring victim = JoinPath(fixture.Root(), L"victim");
    ASSERT_TRUE(MakeFolders(JoinPath(foreign, L"patches")));
    ASSERT_TRUE(MakeFolders(victim));
    const std::string journal = "patchw32 journal 1\r\nS Data\\terrain.big\r\nD Data\\units.ini\r\nend\r\n";
    ASSERT_TRUE(
        WriteBytes(JoinPath(foreign, L"patchw32.journal~"), std::vector<uint8_t>(journal.begin(), journal.end())));
    ASSERT_TRUE(WriteBytes(JoinPath(foreign, L"patches\\00000000.dat"), RecorderProgram()));
    for (const wchar_t* name : {L"terrain.big", L"terrain.big.old~", L"units.ini", L"units.ini.old~"})
        ASSERT_TRUE(WriteBytes(JoinPath(victim, name), std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    std::string sku;
    ASSERT_TRUE(ReadBytes(fixture.SkuFile(L"1.0"), sku));
    ASSERT_TRUE(
        WriteBytes(JoinPath(foreign, L"IVL3EP1_english_1.1.SkuDef"), std::vector<uint8_t>(sku.begin(), sku.end())));
    const std::wstring link = JoinPath(foreign, L"Data");
    ASSERT_TRUE(MakeFolderLink(link, victim)) << "no link could be made here";
    scene.links.push_back(link);
    ASSERT_TRUE(SignedPatch10(scene).Publish(scene.served, scene.baseUrl));
    scene.currentFolder = foreign;
    scene.arguments = L"-update -getPatch -patchBase " + WideAscii(scene.baseUrl);
}

// A link stands at the name the patch engine builds a new file under, "<name>.new~", and leads to a file
// out of the installation: the engine refuses it and writes nothing through it.
void LinkAtTheNewFilesName(AttackScene& scene) {
    FixtureInstallation& fixture = scene.fixture;
    const std::wstring outside = JoinPath(fixture.Root(), L"elsewhere");
    ASSERT_TRUE(MakeFolders(outside));
    ASSERT_TRUE(WriteBytes(JoinPath(outside, L"keep.txt"), std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    const std::wstring link = JoinPath(fixture.LauncherDir(), L"Data\\terrain.big.new~");
    if (!MakeFileLink(link, JoinPath(outside, L"keep.txt"))) GTEST_SKIP() << "no link could be made here";
    scene.fileLinks.push_back(link);
    ASSERT_TRUE(SignedPatch10(scene).Publish(scene.served, scene.baseUrl));
}

// A program of the update fails (exit code 1): the update fails, nothing after it is applied, and no
// restart is offered.
void RunProgramFails(AttackScene& scene) {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRun, "setup-helper.exe", GenuineProgram());
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    update.SetSequence(5);
    TestSigningKey& key = scene.key;
    update.SignWith([&key](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
    SetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", L"1");
    FixtureInstallation& fixture = scene.fixture;
    scene.afterRun = [&fixture] {
        SetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", nullptr);
        // The genuine program ran and failed; its log is no attacker's.
        const std::wstring log = JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat.log");
        EXPECT_TRUE(PathExists(log)) << "the update's program did not run";
        DeleteFileW(log.c_str());
    };
}

// A read-only file of the installation that a copy entry replaces: the copy fails, no restart is offered
// and the sequence floor stays where it was.
void ReadOnlyCopyTarget(AttackScene& scene) {
    FixtureInstallation& fixture = scene.fixture;
    const std::wstring target = JoinPath(fixture.LauncherDir(), L"Data\\units.ini");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpCopy, "units.ini", std::vector<uint8_t>{'n', 'e', 'w'}, "Data\\units.ini");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    update.SetSequence(30);
    TestSigningKey& key = scene.key;
    update.SignWith([&key](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
    SetStoredSequence(4);
    scene.afterRun = [target] {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(StoredSequence().value_or(0), 4u) << "the floor rose although nothing was applied";
    };
}

// A genuine offline bundle made for 1.0, applied to an installation that is already at 1.1: with the
// key, a list must be made for the installed version itself, so nothing is taken back.
void OlderBundleUnderApplyPatch(AttackScene& scene) {
    FixtureInstallation& fixture = scene.fixture;
    WriteFiles(fixture, UpdatedFiles11());
    ASSERT_TRUE(DeleteFileW(JoinPath(fixture.LauncherDir(), L"Data\\retired.txt").c_str()));
    UpdateSource update = SignedPatch10(scene);
    ASSERT_TRUE(update.Store(fixture.LauncherDir(), "IVL3EP1_english_1.0.patchinfo"));
    scene.arguments = L"-applyPatch IVL3EP1_english_1.0.patchinfo";
}

// The installation path is empty while the installation carries the key: the update is refused, never
// taken as unsigned. The list served is unsigned.
void EmptyInstallPathWithAKey(AttackScene& scene) {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRun, "setup-helper.exe", RecorderProgram());
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    ASSERT_TRUE(update.Publish(scene.served, scene.baseUrl));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", L""));
    FixtureInstallation& fixture = scene.fixture;
    scene.afterRun = [&fixture] {
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", fixture.LauncherDir()));
    };
}

struct AttackCase {
    const char* name;
    void (*prepare)(AttackScene&);
    const char* message;
    bool updated;  // the genuine update was applied before the attack
    // The patch engine's own report, shown before the message with the message as its caption.
    const char* engineReport = nullptr;
    int exitCode = kExitUpdateFailed;  // how the launcher ended
    // A copy target the list names that is refused: the player is told, before the message, which one.
    const char* refusedTarget = nullptr;
};

// The list's bytes as the launcher reads them, in the system's ANSI code page.
std::wstring AnsiText(const char* bytes) {
    std::wstring wide(std::strlen(bytes), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(std::strlen(bytes)), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::string NameOfAttack(const ::testing::TestParamInfo<AttackCase>& info) {
    return info.param.name;
}

}  // namespace

class SignedUpdateAttack : public ::testing::TestWithParam<AttackCase> {};

TEST_P(SignedUpdateAttack, RunsNothingOfTheAttackerAndKeepsTheInstallationWhole) {
    const AttackCase& c = GetParam();
    SignedSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open());
    FixtureInstallation& fixture = site.fixture;
    AttackScene scene{fixture, site.key, site.served, site.server->BaseUrl()};
    c.prepare(scene);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    std::map<std::wstring, std::string> outsideBefore;
    ListFiles(fixture.Root(), fixture.LauncherDir(), outsideBefore);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, scene.arguments, desk, {}, nullptr, scene.currentFolder);
    if (c.message == nullptr) {
        ExpectQuietEnd(run.outcome, c.exitCode);
    } else if (c.refusedTarget != nullptr) {
        EXPECT_EQ(run.outcome.exitCode, c.exitCode);
        ASSERT_EQ(run.outcome.boxes.size(), 2u);
        EXPECT_EQ(run.outcome.boxes[0].caption, English("Launcher:Caption"));
        EXPECT_EQ(run.outcome.boxes[0].text,
                  TableTextAbout(L"english", "PatchGet:CopyTargetRefused", AnsiText(c.refusedTarget)));
        EXPECT_EQ(run.outcome.boxes[1].caption, English("Launcher:Caption"));
        EXPECT_EQ(run.outcome.boxes[1].text, English(c.message));
    } else if (c.engineReport == nullptr) {
        ExpectOneMessage(run.outcome, English("Launcher:Caption"), English(c.message), c.exitCode);
    } else {
        // The patch library's report follows the sentence that says what happened.
        EXPECT_EQ(run.outcome.exitCode, c.exitCode);
        ASSERT_EQ(run.outcome.boxes.size(), 2u);
        EXPECT_EQ(run.outcome.boxes[0].caption, English("Launcher:Caption"));
        EXPECT_TRUE(run.outcome.boxes[0].text.starts_with(
            TableTextAbout(L"english", "PatchGet:PatchErrorDetail", WideAscii(c.engineReport))))
            << NarrowAscii(run.outcome.boxes[0].text);
        EXPECT_EQ(run.outcome.boxes[1].caption, English("Launcher:Caption"));
        EXPECT_EQ(run.outcome.boxes[1].text, English(c.message));
    }
    scene.held.reset();
    if (scene.afterRun) scene.afterRun();
    for (const std::wstring& link : scene.links)
        EXPECT_TRUE(IsLinkOrGone(link)) << "something was written in place of the link";
    for (const std::wstring& link : scene.fileLinks) RemoveFileLink(link);

    WIN32_FIND_DATAW log;
    HANDLE logs = FindFirstFileW(JoinPath(fixture.LauncherDir(), L"patches\\*.log").c_str(), &log);
    EXPECT_EQ(logs, INVALID_HANDLE_VALUE) << "a program of the update ran: " << NarrowAscii(log.cFileName);
    if (logs != INVALID_HANDLE_VALUE) FindClose(logs);
    std::map<std::wstring, std::string> outsideAfter;
    ListFiles(fixture.Root(), fixture.LauncherDir(), outsideAfter);
    EXPECT_TRUE(outsideBefore == outsideAfter) << "files outside the installation changed";
    if (c.updated) {
        EXPECT_TRUE(IsUpdated11(fixture));
    } else {
        EXPECT_TRUE(IsUnchanged10(fixture));
    }
    // Only now: the listings before and after both see what the links lead to.
    for (const std::wstring& link : scene.links) {
        if (PathExists(link)) RemoveFolderLink(link);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Update, SignedUpdateAttack,
    ::testing::Values(
        AttackCase{"TamperedStoredFileUnderApplyPatch", TamperedStoredFileUnderApplyPatch, "PatchGet:PatchError",
                   false},
        AttackCase{"ReplacedDeferredFileAfterCancelledRestart", ReplacedDeferredFileAfterCancelledRestart,
                   "Launcher:SysRestart", true, nullptr, kExitRestartNeeded},
        AttackCase{"OlderSignedList", OlderSignedList, "PatchGet:UpdateOlderThanInstalled", false},
        AttackCase{"ExpiredSignedList", ExpiredSignedList, "PatchGet:UpdateExpired", false},
        AttackCase{"OtherLanguagesSignedList", OtherLanguagesSignedList, "PatchGet:UpdateForOtherInstallation", false},
        AttackCase{"PatchesFolderIsALink", PatchesFolderIsALink, "Launcher:PatchDownloadFailed", false},
        AttackCase{"CopyOntoADeviceName", CopyOntoADeviceName, "PatchGet:PatchError", false, nullptr, kExitUpdateFailed,
                   kDeviceTarget},
        AttackCase{"CopyIntoADataStream", CopyIntoADataStream, "PatchGet:PatchError", false, nullptr, kExitUpdateFailed,
                   kStreamTarget},
        AttackCase{"CopyPastTheInstallationUnderCodePage932", CopyPastTheInstallationUnderCodePage932,
                   "PatchGet:PatchError", false, nullptr, kExitUpdateFailed, kCodePage932Target},
        AttackCase{"TargetHeldOpenMidPatch", TargetHeldOpenMidPatch, "PatchGet:PatchError", false,
                   "Data\\terrain.big: file cannot be set aside"},
        AttackCase{"KilledWhileMovingFilesIn", KilledWhileMovingFilesIn, nullptr, true, nullptr, kHaltedExitCode},
        AttackCase{"StartedFromAForeignFolder", StartedFromAForeignFolder, "Launcher:PatchSuccessful", true, nullptr,
                   0},
        AttackCase{"LinkAtTheNewFilesName", LinkAtTheNewFilesName, "PatchGet:PatchError", false,
                   "Data\\terrain.big: the new file's name cannot be cleared"},
        AttackCase{"RunProgramFails", RunProgramFails, "PatchGet:PatchError", false},
        AttackCase{"ReadOnlyCopyTarget", ReadOnlyCopyTarget, "PatchGet:PatchError", false},
        AttackCase{"OlderBundleUnderApplyPatch", OlderBundleUnderApplyPatch, "PatchGet:UpdateForOtherInstallation",
                   true},
        AttackCase{"EmptyInstallPathWithAKey", EmptyInstallPathWithAKey, "PatchGet:UpdateSignatureMissing", false}),
    NameOfAttack);
