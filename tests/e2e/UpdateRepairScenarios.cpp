// "-verify" on an installation that carries the publisher's key, against the manifest of its version and
// the whole copies of its files served by nginx: a whole installation is found fine; damaged and missing
// files are shown and, after the player's Yes, repaired, while files the manifest does not list are never
// touched; a tampered whole copy or an unsigned manifest changes nothing; a launcher killed during the
// repair leaves every file old or new. Neither the repair nor the whole-file fallback of an update writes
// through a link on the way to a file, and no repair clears what an interrupted update left to undo.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/ScopedWin.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/Sha256.h"
#include "support/HelperMessage.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/servers/LocalServer.h"
#include "tests/support/FileTree.h"
#include "tests/support/FolderLink.h"
#include "tests/support/LinuxSide.h"
#include "tests/support/TestSigning.h"

namespace {

constexpr int kProgressBar = 1005;
constexpr wchar_t kJournal[] = L"patchw32.journal~";
// A file of someone else's, in a folder out of the installation that a link leads to.
const char kElsewhere[] = "someone else's";

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The installed 1.0 files, one of them large enough that a repair of it takes a while.
std::vector<TreeFile> VerifiedFiles() {
    std::vector<TreeFile> files = InstalledFiles10();
    files.push_back({"Data\\Maps\\large.map", GameData(32 * 1024 * 1024, 30)});
    return files;
}

// Files of the player's that no manifest lists.
std::vector<TreeFile> PlayersFiles() {
    return {{"Data\\mymod.ini", BytesOf("[Archer]\r\nrange=9\r\n")}, {"Saves\\campaign.sav", GameData(3000, 40)}};
}

enum class ManifestFault {
    None,
    Unsigned,       // no ".sig" beside it
    OtherVersion,   // genuine, signed, but for version 1.1
    TamperedWhole,  // the whole copy of Data\units.ini holds other bytes than the manifest says
};

// An updatable installation with the publisher's key, whose update base (with its "files" folder) nginx
// serves from the scenario's folder.
struct SignedSite {
    TestSigningKey key;
    FixtureInstallation fixture;
    std::wstring served;
    std::unique_ptr<LocalServer> server;

    void Serve() {
        ASSERT_TRUE(key.Create());
        InstallUpdatable(fixture);
        fixture.InstallPublisherKey(key.PublicKeyDer());
        served = ServedFolder(fixture);
        ASSERT_TRUE(MakeFolders(JoinPath(served, L"files")));
        server = std::make_unique<LocalServer>(ServerKind::Http, served);
        ASSERT_TRUE(server->Running());
        fixture.SetBaseUrl(WideAscii(server->BaseUrl()));
    }
};

// A signed site whose version 1.0 is served with the manifest and the whole copies of its files.
struct VerifySite : SignedSite {
    void Open(ManifestFault fault) {
        ASSERT_NO_FATAL_FAILURE(Serve());
        WriteFiles(fixture, VerifiedFiles());
        WriteFiles(fixture, PlayersFiles());
        ASSERT_NO_FATAL_FAILURE(Publish(fault));
    }

    void Publish(ManifestFault fault) {
        VersionManifest manifest;
        manifest.baseUrl = server->BaseUrl();
        manifest.sku = "IVL3EP1";
        manifest.language = "english";
        manifest.version = fault == ManifestFault::OtherVersion ? "1.1" : "1.0";
        for (const TreeFile& file : VerifiedFiles()) {
            const std::string sha = Sha256Hex(file.bytes.data(), file.bytes.size());
            manifest.files.push_back({file.path, file.bytes.size(), sha, "files/" + sha});
            std::vector<uint8_t> whole = file.bytes;
            if (fault == ManifestFault::TamperedWhole && file.path == "Data\\units.ini") whole.back() ^= 0x20;
            ASSERT_TRUE(WriteBytes(JoinPath(served, L"files\\" + WideAscii(sha)), whole));
        }
        const std::string text = ManifestText(manifest);
        const std::wstring path = JoinPath(served, L"ivl3ep1_english_1.0.manifest");
        ASSERT_TRUE(WriteBytes(path, text));
        if (fault != ManifestFault::Unsigned) ASSERT_TRUE(key.SignFile(path));
    }

    // The signed update from 1.0 to 1.1; its list names no version to fetch whole files from.
    void PublishUpdate() {
        UpdateSource update = Update10To11();
        update.SignWith([this](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
        ASSERT_TRUE(update.Publish(served, server->BaseUrl()));
    }
};

// Moves the installation's folder out to "elsewhere" beside the installation and leaves a link to it in
// its place, as someone who can write there would. Empty when no link can be made here.
std::wstring MoveOutBehindALink(const FixtureInstallation& fixture, const wchar_t* folder) {
    const std::wstring inside = JoinPath(fixture.LauncherDir(), folder);
    const std::wstring elsewhere = JoinPath(fixture.Root(), L"elsewhere");
    if (!MoveFileExW(inside.c_str(), elsewhere.c_str(), 0) || !MakeFolderLink(inside, elsewhere)) return {};
    return elsewhere;
}

// Every file has its installed bytes, except those named, which have the bytes given.
::testing::AssertionResult HasFilesExcept(const FixtureInstallation& fixture,
                                          const std::map<std::string, std::string>& changed) {
    std::vector<TreeFile> expected = VerifiedFiles();
    for (const TreeFile& file : PlayersFiles()) expected.push_back(file);
    for (const TreeFile& file : expected) {
        std::string bytes;
        const bool present = ReadBytes(JoinPath(fixture.LauncherDir(), WideAscii(file.path)), bytes);
        const auto other = changed.find(file.path);
        if (other == changed.end() ? !present || bytes != Text(file.bytes)
                                   : (present ? bytes : "<missing>") != other->second)
            return ::testing::AssertionFailure() << file.path << " is not as expected";
    }
    return ::testing::AssertionSuccess();
}

const char kUnitsDamaged[] = "[Archer]\r\nrange=50\r\n";

void DamageTwoFiles(FixtureInstallation& fixture) {
    ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), L"Data\\units.ini"), std::string(kUnitsDamaged)));
    ASSERT_TRUE(DeleteFileW(JoinPath(fixture.LauncherDir(), L"Data\\terrain.big").c_str()));
}

struct VerifyCase {
    const char* name;
    ManifestFault fault;
    bool damage;
    std::vector<const char*> messages;  // in order
    bool repaired;                      // else the installation is as it was before the run
};

std::string NameOfCase(const ::testing::TestParamInfo<VerifyCase>& info) {
    return info.param.name;
}

}  // namespace

class UpdateVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(UpdateVerify, ChecksAndRepairsOnlyWhatTheGenuineManifestLists) {
    const VerifyCase& c = GetParam();
    VerifySite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(c.fault));
    if (c.damage) ASSERT_NO_FATAL_FAILURE(DamageTwoFiles(site.fixture));

    BoxDesk desk([](const SeenBox&) { return IDYES; });
    const UpdateRun run = RunUpdate(site.fixture, L"-verify", desk);
    ASSERT_TRUE(run.outcome.started);
    EXPECT_FALSE(run.outcome.timedOut);
    // Done only when the check ends with every file whole.
    const std::string last = c.messages.empty() ? "" : c.messages.back();
    const bool whole = last == "Launcher:VerifyAllFine" || last == "Launcher:RepairDone";
    EXPECT_EQ(run.outcome.exitCode, whole ? 0 : kExitUpdateFailed);
    EXPECT_FALSE(run.menuShown);
    ASSERT_EQ(run.outcome.boxes.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(run.outcome.boxes[i].caption, English("Launcher:Caption"));
        if (std::string(c.messages[i]) == "Launcher:VerifyDamaged") {
            EXPECT_NE(run.outcome.boxes[i].text.find(L"Data\\units.ini"), std::wstring::npos);
            EXPECT_NE(run.outcome.boxes[i].text.find(L"Data\\terrain.big"), std::wstring::npos);
            EXPECT_EQ(run.outcome.boxes[i].text.find(L"retired"), std::wstring::npos);
        } else {
            EXPECT_EQ(run.outcome.boxes[i].text, English(c.messages[i]));
        }
    }
    if (c.repaired || !c.damage) {
        EXPECT_TRUE(HasFilesExcept(site.fixture, {}));
    } else {
        EXPECT_TRUE(
            HasFilesExcept(site.fixture, {{"Data\\units.ini", kUnitsDamaged}, {"Data\\terrain.big", "<missing>"}}));
    }
    EXPECT_FALSE(PathExists(JoinPath(site.fixture.LauncherDir(), L"patchw32.journal~")));
    EXPECT_FALSE(PathExists(JoinPath(site.fixture.LauncherDir(), L"Data\\units.ini.new~")));
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateVerify,
    ::testing::Values(
        VerifyCase{"WholeInstallationIsFine", ManifestFault::None, false, {"Launcher:VerifyAllFine"}, false},
        VerifyCase{"TwoDamagedFilesAreRepaired",
                   ManifestFault::None,
                   true,
                   {"Launcher:VerifyDamaged", "Launcher:RepairDone"},
                   true},
        VerifyCase{"TamperedWholeCopyIsRefused",
                   ManifestFault::TamperedWhole,
                   true,
                   {"Launcher:VerifyDamaged", "Launcher:RepairFailed"},
                   false},
        VerifyCase{
            "UnsignedManifestIsRefused", ManifestFault::Unsigned, true, {"Launcher:VerifyManifestRefused"}, false},
        VerifyCase{"OtherVersionsManifestIsRefused",
                   ManifestFault::OtherVersion,
                   true,
                   {"Launcher:VerifyManifestRefused"},
                   false}),
    NameOfCase);

// Where the player's own rights cannot change the installation, "-verify" is handed over to the update
// helper as an update is: the launcher itself checks nothing and ends without a word, and the helper asks
// for the rights. Wine makes every folder its user's, so the elevated helper then finds an installation
// that a user can change and runs nothing from it, and says so: that is where this run ends here.
TEST(UpdateVerifyHandOver, IsHandedOverWhereThePlayersRightsCannotChangeTheInstallation) {
    VerifySite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(ManifestFault::None));
    ASSERT_NO_FATAL_FAILURE(DamageTwoFiles(site.fixture));
    ScopedHandle user(NewFilteredUserToken());
    ASSERT_TRUE(user) << "no filtered token to start the launcher with";
    ASSERT_TRUE(SetLinuxFolderMode(site.fixture.LauncherDir(), L"555", user.get(), false));

    BoxDesk desk([](const SeenBox&) { return IDYES; });
    const UpdateRun run = RunUpdate(site.fixture, L"-verify", desk, {}, user.get());
    const std::wstring refusal = HelperMessageText(HelperMessage::InstallationUnprotected, L"english");
    const bool refused = WaitUntil(
        [&] {
            desk.AnswerWaitingBoxes();
            for (const DeskBox& seen : desk.Seen())
                if (seen.box.text.starts_with(refusal)) return true;
            return false;
        },
        30000);
    EXPECT_TRUE(SetLinuxFolderMode(site.fixture.LauncherDir(), L"755", user.get(), true));
    ExpectQuietEnd(run.outcome, 0);
    EXPECT_TRUE(refused) << "the helper did not take the check over";
    EXPECT_TRUE(HasFilesExcept(site.fixture, {{"Data\\units.ini", kUnitsDamaged}, {"Data\\terrain.big", "<missing>"}}));
}

// The launcher is killed while it repairs (as soon as the repair's progress window is up, while the large
// file comes in): every file is its damaged self or its repaired self, never a part; the next start
// resolves whatever was left, and a second -verify repairs the rest.
TEST(UpdateVerifyKilled, LeavesEveryFileOldOrNew) {
    VerifySite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(ManifestFault::None));
    FixtureInstallation& fixture = site.fixture;
    ASSERT_NO_FATAL_FAILURE(DamageTwoFiles(fixture));
    const std::vector<uint8_t> large = VerifiedFiles().back().bytes;
    std::vector<uint8_t> damagedLarge = large;
    damagedLarge[12345] ^= 0xFF;
    ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), L"Data\\Maps\\large.map"), damagedLarge));

    bool agreed = false;
    BoxDesk desk([&](const SeenBox&) {
        agreed = true;
        return IDYES;
    });
    const UpdateRun killed = RunUpdate(fixture, L"-verify", desk, [&](DWORD processId) {
        // The repair's progress window: a window of that caption with a progress bar (the question had none).
        return !(agreed && ControlOf(DialogOf(processId, English("Launcher:Caption")), kProgressBar) != nullptr);
    });
    ASSERT_TRUE(killed.outcome.stopped) << "the repair was not seen";

    std::string bytes;
    const bool unitsOld =
        ReadBytes(JoinPath(fixture.LauncherDir(), L"Data\\units.ini"), bytes) && bytes == kUnitsDamaged;
    const bool unitsNew = bytes == Text(InstalledFiles10()[0].bytes);
    EXPECT_TRUE(unitsOld || unitsNew) << "Data\\units.ini is torn";
    // Killed inside the commit, a file may be set aside: its whole old copy is then beside it.
    const std::wstring map = JoinPath(fixture.LauncherDir(), L"Data\\Maps\\large.map");
    if (!ReadBytes(map, bytes)) ASSERT_TRUE(ReadBytes(map + L".old~", bytes)) << "large.map is gone";
    EXPECT_TRUE(bytes == Text(damagedLarge) || bytes == Text(large)) << "large.map is torn";
    std::printf("[   info   ] killed during the repair: units.ini %s, journal %s\n", unitsNew ? "new" : "old",
                PathExists(JoinPath(fixture.LauncherDir(), L"patchw32.journal~")) ? "left" : "none");

    BoxDesk again([](const SeenBox&) { return IDYES; });
    const UpdateRun second = RunUpdate(fixture, L"-verify", again);
    ASSERT_FALSE(second.outcome.boxes.empty());
    EXPECT_EQ(second.outcome.boxes.back().text, English("Launcher:RepairDone"));
    EXPECT_TRUE(HasFilesExcept(fixture, {}));
}

// A folder on the way to a damaged file is a link to a folder elsewhere that holds someone else's file of
// that name: the check reads through the link and lists the file, but the repair writes nothing there,
// and, being one step, repairs nothing at all.
TEST(UpdateVerifyThroughALink, WritesNothingOutsideTheInstallation) {
    VerifySite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(ManifestFault::None));
    FixtureInstallation& fixture = site.fixture;
    ASSERT_NO_FATAL_FAILURE(DamageTwoFiles(fixture));
    const std::wstring link = JoinPath(fixture.LauncherDir(), L"Data\\Maps");
    const std::wstring elsewhere = MoveOutBehindALink(fixture, L"Data\\Maps");
    if (elsewhere.empty()) GTEST_SKIP() << "no link could be made here";
    const std::wstring map = JoinPath(elsewhere, L"large.map");
    ASSERT_TRUE(WriteBytes(map, std::string(kElsewhere)));

    BoxDesk desk([](const SeenBox&) { return IDYES; });
    const UpdateRun run = RunUpdate(fixture, L"-verify", desk);
    ASSERT_EQ(run.outcome.boxes.size(), 2u);
    EXPECT_NE(run.outcome.boxes[0].text.find(L"Data\\Maps\\large.map"), std::wstring::npos);
    EXPECT_EQ(run.outcome.boxes[1].text, English("Launcher:RepairFailed"));
    for (const wchar_t* scratch : {L".new~", L".old~"}) EXPECT_FALSE(PathExists(map + scratch));
    EXPECT_TRUE(HasFilesExcept(fixture, {{"Data\\units.ini", kUnitsDamaged},
                                         {"Data\\terrain.big", "<missing>"},
                                         {"Data\\Maps\\large.map", kElsewhere}}));
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), kJournal)));
    RemoveFolderLink(link);
}

namespace {

enum class FallbackChange {
    ModdedFile,   // Data\units.ini changed by a mod
    MissingFile,  // Data\terrain.big deleted
};

struct FallbackCase {
    const char* name;
    FallbackChange change;
    ManifestFault fault;
    bool announceTarget;  // the list says the version it leaves ("@to"); without it no whole file is looked for
    bool applies;
};

std::string NameOfFallback(const ::testing::TestParamInfo<FallbackCase>& info) {
    return info.param.name;
}

const char kUnitsModded[] = "[Archer]\r\nrange=99\r\ncost=1\r\n";

// The installation before the update: 1.0 with the case's change.
std::vector<TreeFile> ChangedFiles10(FallbackChange change) {
    std::vector<TreeFile> files;
    for (TreeFile file : InstalledFiles10()) {
        if (change == FallbackChange::ModdedFile && file.path == "Data\\units.ini") file.bytes = BytesOf(kUnitsModded);
        if (change == FallbackChange::MissingFile && file.path == "Data\\terrain.big") continue;
        files.push_back(file);
    }
    return files;
}

// An installation with the publisher's key whose 1.0 files have the case's change, the signed update from
// 1.0 to 1.1 and the manifest of 1.1 with the whole copies of its files, served by nginx.
struct FallbackSite : SignedSite {
    void Open(const FallbackCase& c) {
        ASSERT_NO_FATAL_FAILURE(Serve());

        UpdateSource update = Update10To11();
        update.SignWith([this](const std::vector<uint8_t>& bytes) { return key.Sign(bytes); });
        if (c.announceTarget) update.SetToVersion("1.1");
        ASSERT_TRUE(update.Publish(served, server->BaseUrl()));
        VersionManifest manifest{server->BaseUrl(), "IVL3EP1", "english", "1.1", {}};
        for (const TreeFile& file : UpdatedFiles11()) {
            const std::string sha = Sha256Hex(file.bytes.data(), file.bytes.size());
            manifest.files.push_back({file.path, file.bytes.size(), sha, "files/" + sha});
            std::vector<uint8_t> whole = file.bytes;
            if (c.fault == ManifestFault::TamperedWhole) whole[whole.size() / 2] ^= 0x01;
            ASSERT_TRUE(WriteBytes(JoinPath(served, L"files\\" + WideAscii(sha)), whole));
        }
        const std::wstring manifestPath = JoinPath(served, L"ivl3ep1_english_1.1.manifest");
        ASSERT_TRUE(WriteBytes(manifestPath, ManifestText(manifest)));
        if (c.fault != ManifestFault::Unsigned) ASSERT_TRUE(key.SignFile(manifestPath));

        for (const TreeFile& file : InstalledFiles10())
            DeleteFileW(JoinPath(fixture.LauncherDir(), WideAscii(file.path)).c_str());
        WriteFiles(fixture, ChangedFiles10(c.change));
    }
};

}  // namespace

class UpdateWholeFileFallback : public ::testing::TestWithParam<FallbackCase> {};

// The 1.0 to 1.1 update over an installation whose file is not the one the patch expects: with the
// genuine manifest of 1.1 the update completes through that file's whole copy, as one step; otherwise it
// fails as before and the installation is as it was.
TEST_P(UpdateWholeFileFallback, CompletesOnlyWithTheGenuineWholeFile) {
    const FallbackCase& c = GetParam();
    FallbackSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(c));
    FixtureInstallation& fixture = site.fixture;
    LauncherWindowsVersion xp(L"winxp");

    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    if (c.applies) {
        ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
        EXPECT_TRUE(IsUpdated11(fixture));
    } else {
        // The patch library's report, then the message; nothing of the update is in place.
        ASSERT_EQ(run.outcome.boxes.size(), 2u);
        EXPECT_EQ(run.outcome.boxes[0].caption, English("Launcher:Caption"));
        EXPECT_EQ(run.outcome.boxes[1].text, English("PatchGet:PatchError"));
        EXPECT_TRUE(HasFiles(fixture, ChangedFiles10(c.change)));
        EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"Game\\1.1\\ivl3game.exe")));
    }
    for (const wchar_t* leftOver : {L"Data\\units.ini.whole~", L"Data\\terrain.big.whole~", L"patchw32.journal~"})
        EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), leftOver))) << NarrowAscii(leftOver);
}

INSTANTIATE_TEST_SUITE_P(Update, UpdateWholeFileFallback,
                         ::testing::Values(FallbackCase{"ModdedFileIsFetchedWhole", FallbackChange::ModdedFile,
                                                        ManifestFault::None, true, true},
                                           FallbackCase{"MissingFileIsFetchedWhole", FallbackChange::MissingFile,
                                                        ManifestFault::None, true, true},
                                           FallbackCase{"TamperedWholeCopyIsRefused", FallbackChange::ModdedFile,
                                                        ManifestFault::TamperedWhole, true, false},
                                           FallbackCase{"UnsignedManifestIsRefused", FallbackChange::ModdedFile,
                                                        ManifestFault::Unsigned, true, false},
                                           FallbackCase{"WithoutTheTargetVersionNothingIsFetched",
                                                        FallbackChange::ModdedFile, ManifestFault::None, false, false}),
                         NameOfFallback);

// The modded file's folder is a link to a folder elsewhere that holds someone else's file at the whole
// copy's name: the patch library refuses the path, and the fallback writes no whole copy through the
// link either, not even for a moment, so that file keeps its bytes; the update fails as before.
TEST(UpdateWholeFileFallbackThroughALink, WritesNothingOutsideTheInstallation) {
    FallbackSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open({"", FallbackChange::ModdedFile, ManifestFault::None, true, false}));
    FixtureInstallation& fixture = site.fixture;
    LauncherWindowsVersion xp(L"winxp");
    const std::wstring link = JoinPath(fixture.LauncherDir(), L"Data");
    const std::wstring elsewhere = MoveOutBehindALink(fixture, L"Data");
    if (elsewhere.empty()) GTEST_SKIP() << "no link could be made here";
    const std::wstring whole = JoinPath(elsewhere, L"units.ini.whole~");
    ASSERT_TRUE(WriteBytes(whole, std::string(kElsewhere)));

    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ASSERT_EQ(run.outcome.boxes.size(), 2u);
    EXPECT_EQ(run.outcome.boxes[1].text, English("PatchGet:PatchError"));
    EXPECT_EQ(ReadFileBytes(whole), std::string(kElsewhere));
    EXPECT_EQ(ReadFileBytes(JoinPath(elsewhere, L"units.ini")), std::string(kUnitsModded));
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"Game\\1.1\\ivl3game.exe")));
    RemoveFolderLink(link);
}

// An update that fails on a modded file, from a list that names no version to fetch whole files from:
// after the error the launcher offers to check the installation, since its version has a manifest; the
// player agrees, the modded file is repaired, and the update then applies.
TEST(UpdateRepairOffered, AfterAFailedUpdateRepairsAndTheUpdateApplies) {
    VerifySite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(ManifestFault::None));
    FixtureInstallation& fixture = site.fixture;
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_NO_FATAL_FAILURE(site.PublishUpdate());
    ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), L"Data\\units.ini"), std::string(kUnitsModded)));

    BoxDesk desk([](const SeenBox&) { return IDYES; });
    const UpdateRun failed = RunUpdate(fixture, L"-getPatch", desk);
    ASSERT_EQ(failed.outcome.boxes.size(), 5u);
    // The patch library's report says what to do about the changed file, then the repair is offered.
    EXPECT_EQ(failed.outcome.boxes[0].text, TableTextAbout(L"english", "PatchGet:OldFileDiffers", L"Data\\units.ini"));
    EXPECT_EQ(failed.outcome.boxes[1].text, English("PatchGet:PatchError"));
    EXPECT_EQ(failed.outcome.boxes[2].text, English("Launcher:VerifyOffer"));
    EXPECT_NE(failed.outcome.boxes[3].text.find(L"Data\\units.ini"), std::wstring::npos);
    EXPECT_EQ(failed.outcome.boxes[4].text, English("Launcher:RepairDone"));
    EXPECT_TRUE(HasFilesExcept(fixture, {}));

    BoxDesk again;
    const UpdateRun updated = RunUpdate(fixture, L"-getPatch", again);
    ExpectOneMessage(updated.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(fixture));
}

namespace {

// Why the commit of an interrupted update cannot be undone.
struct UnresolvedCase {
    const char* name;
    std::string journal;
    bool oldFileInUse;  // another program holds the set-aside terrain.big open, so it cannot be put back
};

std::string NameOfUnresolved(const ::testing::TestParamInfo<UnresolvedCase>& info) {
    return info.param.name;
}

const char* const kSetAside[] = {"Data\\units.ini", "Data\\terrain.big"};

}  // namespace

class UpdateRepairNotOffered : public ::testing::TestWithParam<UnresolvedCase> {};

// An update was interrupted after it set two files aside, and its commit cannot be undone; the next
// update fails on that journal too. A repair would commit under the same journal name and clear the
// journal and the set-aside files, the only way back: it is not offered, the player is told why, and the
// journal and the files stay as they were.
TEST_P(UpdateRepairNotOffered, WhileAnInterruptedUpdateIsUnresolved) {
    const UnresolvedCase& c = GetParam();
    VerifySite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(ManifestFault::None));
    FixtureInstallation& fixture = site.fixture;
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_NO_FATAL_FAILURE(site.PublishUpdate());
    for (const char* path : kSetAside) {
        const std::wstring file = JoinPath(fixture.LauncherDir(), WideAscii(path));
        ASSERT_TRUE(MoveFileExW(file.c_str(), (file + L".old~").c_str(), 0)) << path;
    }
    const std::wstring journal = JoinPath(fixture.LauncherDir(), kJournal);
    ASSERT_TRUE(WriteBytes(journal, c.journal));
    ScopedHandle held;
    if (c.oldFileInUse) {
        const std::wstring old = JoinPath(fixture.LauncherDir(), L"Data\\terrain.big.old~");
        held.reset(CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held) << "the file could not be held";
    }

    BoxDesk desk([](const SeenBox&) { return IDYES; });
    const UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    held.reset();
    EXPECT_EQ(ReadFileBytes(journal), c.journal);
    std::map<std::string, std::string> setAside;
    for (const char* path : kSetAside) setAside[path] = "<missing>";
    EXPECT_TRUE(HasFilesExcept(fixture, setAside));
    for (const TreeFile& file : InstalledFiles10()) {
        if (setAside.count(file.path) == 0) continue;
        const std::wstring old = JoinPath(fixture.LauncherDir(), WideAscii(file.path) + L".old~");
        EXPECT_TRUE(ReadFileBytes(old) == Text(file.bytes)) << file.path << ".old~ is gone or changed";
    }
    // At the start, then the patch library's report and the failed update, then why there is no repair.
    ASSERT_EQ(run.outcome.boxes.size(), 4u);
    EXPECT_EQ(run.outcome.boxes[0].text, English("Launcher:InterruptedUpdateUnresolved"));
    EXPECT_EQ(run.outcome.boxes[2].text, English("PatchGet:PatchError"));
    EXPECT_EQ(run.outcome.boxes[3].caption, English("Launcher:ErrorCaption"));
    EXPECT_EQ(run.outcome.boxes[3].text, English("Launcher:RepairAfterInterruptedUpdate"));
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateRepairNotOffered,
    ::testing::Values(
        UnresolvedCase{"JournalIsDamaged",
                       "patchw32 journal 1\r\nS Data\\units.ini\r\nS Data\\terrain.big\r\nS ..\\outside.txt\r\nend\r\n",
                       false},
        UnresolvedCase{"SetAsideFileIsInUse",
                       "patchw32 journal 1\r\nS Data\\units.ini\r\nS Data\\terrain.big\r\nend\r\n", true}),
    NameOfUnresolved);
