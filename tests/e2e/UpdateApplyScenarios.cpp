// What the launcher does with the downloaded files, seen on the real installation: programs run now or at
// the next start, moves onto files in use, copy targets that try to leave the installation, a launcher
// killed in the middle of a binary patch, and an update over read-only files after stagehand. The updates
// come from a local folder (the download itself is the subject of the download scenarios); Windows XP mode
// keeps them in the launcher's own process.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestRegistry.h"

namespace {

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kSessionManagerKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";
constexpr int kCancelButton = 1004;
constexpr int kProgressBar = 1005;

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

std::vector<uint8_t> BuiltFile(const std::wstring& relative) {
    std::string bytes;
    EXPECT_TRUE(ReadBytes(BuildPath(relative), bytes)) << "not built: " << relative;
    return {bytes.begin(), bytes.end()};
}

// Publishes the update into the scenario's served folder and makes that folder the update service.
void PublishLocally(FixtureInstallation& fixture, const UpdateSource& update) {
    const std::wstring served = ServedFolder(fixture);
    ASSERT_TRUE(update.Publish(served, NarrowAscii(served)));
    fixture.SetBaseUrl(served);
}

// A registry value of the machine that a scenario makes the launcher write: as it was before, or gone,
// at the end.
class RestoredValue {
public:
    RestoredValue(std::wstring path, std::wstring name)
        : path_(std::move(path)), name_(std::move(name)), before_(GetRegRaw(HKEY_LOCAL_MACHINE, path_, name_)) {}
    RestoredValue(const RestoredValue&) = delete;
    RestoredValue& operator=(const RestoredValue&) = delete;
    ~RestoredValue() {
        if (before_)
            SetRegRaw(HKEY_LOCAL_MACHINE, path_, name_, *before_);
        else
            DeleteRegValue(HKEY_LOCAL_MACHINE, path_, name_);
    }

private:
    std::wstring path_;
    std::wstring name_;
    std::optional<RegRawValue> before_;
};

// The paths of a REG_MULTI_SZ value, as one text with "|" between them.
std::wstring MultiText(const std::optional<RegRawValue>& value) {
    if (!value) return L"";
    std::wstring text(reinterpret_cast<const wchar_t*>(value->bytes.data()), value->bytes.size() / sizeof(wchar_t));
    for (wchar_t& c : text)
        if (c == L'\0') c = L'|';
    return text;
}

// The files that match a pattern such as "Data\*.new~".
int CountFiles(const std::wstring& pattern) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(pattern.c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    std::unique_ptr<void, decltype(&FindClose)> closer(listing, &FindClose);
    int count = 1;
    while (FindNextFileW(listing, &entry)) ++count;
    return count;
}

// The 1.0 installation and its update to 1.1, published locally: a downloaded program to run (the
// recording double, which logs its start beside itself), then the patch.
void PublishProgramThenPatch(FixtureInstallation& fixture) {
    InstallUpdatable(fixture);
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRun, "setup-helper.exe", BuiltFile(L"tests\\doubles\\recorder.exe"));
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    PublishLocally(fixture, update);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

}  // namespace

// A downloaded program is run and waited for before the update goes on: its log is there when the
// success message comes.
TEST(UpdateApply, RunStartsTheDownloadedProgramAndWaitsForIt) {
    FixtureInstallation fixture;
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_NO_FATAL_FAILURE(PublishProgramThenPatch(fixture));

    const std::wstring log = JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat.log");
    std::optional<bool> ranBeforeSuccess;
    BoxDesk desk([&](const SeenBox& box) {
        if (box.text == English("Launcher:PatchSuccessful")) ranBeforeSuccess = PathExists(log);
        return AnswerOkButNeverRestart(box);
    });
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(ranBeforeSuccess.value_or(false)) << "the program had not run when the update was done";
    std::string lines;
    ASSERT_TRUE(ReadBytes(log, lines));
    EXPECT_NE(lines.find("00000000.dat"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << "started more than once: " << lines;
    EXPECT_TRUE(IsUpdated11(fixture));
}

// An unsigned legacy list's program is judged only by having ended: installers of old update services end
// with harmless codes (1638, "another version is already installed"). The update goes on, and the code
// is written to the diagnostic log.
TEST(UpdateApply, AnUnsignedListsProgramIsNotJudgedByItsExitCode) {
    FixtureInstallation fixture;
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_NO_FATAL_FAILURE(PublishProgramThenPatch(fixture));

    SetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", L"1638");
    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch -logUpdate", desk);
    SetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", nullptr);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat.log"))) << "the program did not run";
    EXPECT_TRUE(IsUpdated11(fixture));
    // Wine runs the launcher as an elevated administrator: its log is under the installation.
    std::string log;
    ASSERT_TRUE(ReadBytes(JoinPath(fixture.LauncherDir(), L"Logs\\IVL3EP1-update.log"), log));
    EXPECT_NE(log.find("00000000.dat': exit code 1638 (an unsigned list"), std::string::npos) << log;
}

// "run_reboot" as entry 3 registers the stored file to run at the next start as EXEPatch3 and offers the
// restart; Cancel ends the launcher without restarting and without the menu.
TEST(UpdateApply, RunRebootRegistersTheStoredFileAndOffersTheRestart) {
    RestoredValue runOnce(kRunOnceKey, L"EXEPatch3");
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch3");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), L"Docs\\manual.txt"), std::string("manual 1.0")));
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    update.AddFile(OpCopy, "readme-1.1.txt", BytesOf("read me 1.1"), "Docs\\readme.txt");
    update.AddLocal(OpLocalCopy, "Docs\\manual.txt", "Docs\\manual-1.0.txt");
    update.AddFile(OpRunReboot, "finish-1.1.exe", BuiltFile(L"tests\\doubles\\recorder.exe"));
    PublishLocally(fixture, update);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:SysRestart"), kExitRestartNeeded);
    ASSERT_EQ(desk.Seen().size(), 1u);
    EXPECT_EQ(desk.Seen()[0].answer, IDCANCEL);
    EXPECT_TRUE(desk.Seen()[0].offered) << "the restart question has no Cancel button";
    EXPECT_FALSE(run.menuShown);
    // Quoted: the fixture's folder has blanks, at which the logon runner would split an unquoted command.
    // It names a private copy of the checked file that no later update empties or reuses.
    const std::wstring command = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch3").value_or(L"(none)");
    const std::wstring start = L"\"" + JoinPath(fixture.LauncherDir(), L"patches\\deferred\\");
    EXPECT_EQ(Lower(command.substr(0, start.size())), Lower(start)) << command;
    ASSERT_EQ(command.back(), L'"') << command;
    const std::wstring copy = command.substr(1, command.size() - 2);
    std::string copied;
    EXPECT_TRUE(ReadBytes(copy, copied));
    EXPECT_EQ(std::vector<uint8_t>(copied.begin(), copied.end()), BuiltFile(L"tests\\doubles\\recorder.exe"));
    EXPECT_FALSE(PathExists(copy + L".log")) << "run now instead of at the next start";
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_TRUE(HasFiles(
        fixture, {{"Docs\\readme.txt", BytesOf("read me 1.1")}, {"Docs\\manual-1.0.txt", BytesOf("manual 1.0")}}));
}

// The private copy kept for the next start outlives the launcher starts before that start, and goes at
// the first launcher start after it has run. The stored file and its signature go once the list is
// applied. The system start is played as Windows' logon runner does it: the value is deleted, then its
// command run.
TEST(UpdateApply, TheCopyForTheNextStartGoesOnceThatStartHasUsedIt) {
    RestoredValue runOnce(kRunOnceKey, L"EXEPatch0");
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch0");
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpRunReboot, "finish-1.1.exe", BuiltFile(L"tests\\doubles\\recorder.exe"));
    PublishLocally(fixture, update);
    BoxDesk desk;
    const UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:SysRestart"), kExitRestartNeeded);
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"patches\\00000000.dat")));
    const std::wstring command = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch0").value_or(L"");
    ASSERT_GE(command.size(), 2u) << "nothing was registered for the next start";
    const std::wstring copy = command.substr(1, command.size() - 2);

    // A launcher start before the system start: the copy is still to run.
    ASSERT_TRUE(DeleteFileW(JoinPath(ServedFolder(fixture), WideAscii(update.ListName())).c_str()));
    BoxDesk before;
    const UpdateRun early = RunUpdate(fixture, L"-getPatch", before);
    ExpectOneMessage(early.outcome, English("Launcher:Caption"), English("PatchGet:NoPatchesAvailable"), 0);
    EXPECT_TRUE(PathExists(copy)) << "the copy was removed before the start that runs it";

    // The system start.
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch0");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    std::wstring commandLine = command;
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    WaitForSingleObject(started.hProcess, 20000);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    ASSERT_TRUE(PathExists(copy + L".log")) << "the copy did not run";

    BoxDesk after;
    const UpdateRun later = RunUpdate(fixture, L"-getPatch", after);
    ExpectOneMessage(later.outcome, English("Launcher:Caption"), English("PatchGet:NoPatchesAvailable"), 0);
    EXPECT_FALSE(PathExists(copy)) << "the copy outlived the start that used it";
}

// A move onto the running launcher cannot happen now: it is registered for the next start and the restart
// is offered; the launcher file stays as it was until then.
TEST(UpdateApply, CopyOntoTheRunningLauncherIsDeferredToTheRestart) {
    RestoredValue renames(kSessionManagerKey, kPendingRenames);
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    const std::vector<uint8_t> oldLauncher = BuiltFile(L"launcher\\IVL3EP1.exe");
    // Small, so that the download is quick: only the move onto the file in use matters here.
    const std::vector<uint8_t> newLauncher = BytesOf("MZ launcher 1.1");
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpCopy, "IVL3EP1.new", newLauncher, "IVL3EP1.exe");
    PublishLocally(fixture, update);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:SysRestart"), kExitRestartNeeded);
    EXPECT_TRUE(HasFiles(fixture, {{"IVL3EP1.exe", oldLauncher}}));
    const std::wstring pending = Lower(MultiText(GetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames)));
    EXPECT_NE(pending.find(L"patches\\deferred\\"), std::wstring::npos) << pending;
    EXPECT_NE(pending.find(L"ivl3ep1.exe"), std::wstring::npos) << pending;
}

// A copy whose target climbs out of the installation fails as a patch error, after a message that names
// the target; nothing is written outside and the entries after it are not carried out.
class ClimbingCopyTarget : public ::testing::TestWithParam<const char*> {};

TEST_P(ClimbingCopyTarget, FailsAndWritesNothingOutside) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddFile(OpCopy, "evil.txt", BytesOf("evil"), GetParam());
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    PublishLocally(fixture, update);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ASSERT_EQ(run.outcome.boxes.size(), 2u);
    EXPECT_EQ(run.outcome.boxes[0].caption, English("Launcher:Caption"));
    EXPECT_EQ(run.outcome.boxes[0].text,
              TableTextAbout(L"english", "PatchGet:CopyTargetRefused", WideAscii(GetParam())));
    EXPECT_EQ(run.outcome.boxes[1].caption, English("Launcher:Caption"));
    EXPECT_EQ(run.outcome.boxes[1].text, English("PatchGet:PatchError"));
    EXPECT_TRUE(run.menuShown);
    EXPECT_FALSE(PathExists(JoinPath(fixture.Root(), L"evil.txt"))) << "written outside the installation";
    EXPECT_TRUE(IsUnchanged10(fixture));
}

INSTANTIATE_TEST_SUITE_P(Update, ClimbingCopyTarget, ::testing::Values("..\\evil.txt", "Data\\..\\..\\evil.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("ParentFolder") : std::string("ThroughASubfolder");
                         });

// A launcher killed while the patch library rewrites large files leaves each file whole, old or new; the
// same update run again finishes the job.
TEST(UpdateApply, KilledDuringABinaryPatchLeavesEveryFileOldOrNew) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    std::vector<TreeFile> oldFiles;
    std::vector<TreeFile> newFiles;
    for (uint32_t i = 0; i < 4; ++i) {
        const std::string path = "Data\\map" + std::to_string(i) + ".big";
        std::vector<uint8_t> bytes = GameData(8 * 1024 * 1024, 20 + i);
        oldFiles.push_back({path, bytes});
        for (size_t at = 4096; at < bytes.size(); at += 1024 * 1024) bytes[at] ^= 0xFF;
        newFiles.push_back({path, bytes});
    }
    WriteFiles(fixture, oldFiles);
    // The update brings 1.1: one that leaves the installed version is refused as incomplete.
    newFiles.push_back(
        {"IVL3EP1_english_1.1.SkuDef", BytesOf("; game version\r\nset-exe Game\\1.0\\ivl3game.exe\r\n")});
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("maps-1.1.ivp", oldFiles, newFiles);
    PublishLocally(fixture, update);

    // The application step: the progress window without its Cancel button, its bar part-way.
    int barAtKill = -1;
    BoxDesk desk;
    UpdateRun killed = RunUpdate(fixture, L"-getPatch", desk, [&](DWORD processId) {
        HWND progress = DialogOf(processId, English("Launcher:Caption"));
        HWND cancel = ControlOf(progress, kCancelButton);
        if (cancel == nullptr || IsWindowVisible(cancel)) return true;
        DWORD_PTR bar = 0;
        SendMessageTimeoutW(ControlOf(progress, kProgressBar), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &bar);
        if (bar < 50) return true;
        barAtKill = static_cast<int>(bar);
        return false;
    });
    ASSERT_TRUE(killed.outcome.stopped) << "the application step was not seen";
    int newCount = 0;
    for (size_t i = 0; i < oldFiles.size(); ++i) {
        std::string bytes;
        ASSERT_TRUE(ReadBytes(JoinPath(fixture.LauncherDir(), WideAscii(oldFiles[i].path)), bytes)) << oldFiles[i].path;
        const bool isOld = bytes == std::string(oldFiles[i].bytes.begin(), oldFiles[i].bytes.end());
        const bool isNew = bytes == std::string(newFiles[i].bytes.begin(), newFiles[i].bytes.end());
        EXPECT_TRUE(isOld || isNew) << oldFiles[i].path << " is neither old nor new";
        newCount += isNew ? 1 : 0;
    }
    const int halfMade = CountFiles(JoinPath(fixture.LauncherDir(), L"Data\\*.new~"));
    std::printf("[   info   ] killed with the bar at %d: %d of %zu files new, %d half-made files beside them\n",
                barAtKill, newCount, oldFiles.size(), halfMade);

    UpdateRun again = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(again.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(HasFiles(fixture, newFiles));
    EXPECT_EQ(CountFiles(JoinPath(fixture.LauncherDir(), L"Data\\*.new~")), 0)
        << "a half-made file of the killed run stayed behind";
}

// stagehand makes the read-only installation writable (and copies the patch library to the temporary
// folder); the update over it then succeeds.
TEST(UpdateApply, StagehandThenAnUpdateOverReadOnlyFiles) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    for (const TreeFile& file : InstalledFiles10()) {
        const std::wstring path = JoinPath(fixture.LauncherDir(), WideAscii(file.path));
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    PublishLocally(fixture, Update10To11());

    ASSERT_TRUE(MakeFolders(fixture.TempDir()));
    ProgramStart stagehand;
    stagehand.program = BuildPath(L"stagehand\\stagehand.exe");
    stagehand.currentFolder = fixture.LauncherDir();
    stagehand.environment = {{L"TMP", fixture.TempDir()}, {L"TEMP", fixture.TempDir()}};
    ExpectQuietEnd(RunProgram(stagehand), 0);
    for (const TreeFile& file : InstalledFiles10()) {
        const DWORD attributes = AttributesOf(JoinPath(fixture.LauncherDir(), WideAscii(file.path)));
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u) << file.path << " is still read-only";
    }
    EXPECT_TRUE(PathExists(JoinPath(fixture.TempDir(), L"patchw32.dll")));

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(fixture));
}

// A folder the new version no longer has goes with its files, nested folders and all; a folder the player
// made, which the old version did not have, stays though it is empty.
TEST(UpdateApply, FolderTheNewVersionDropsIsGoneAfterTheUpdate) {
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    LauncherWindowsVersion xp(L"winxp");
    std::vector<TreeFile> oldFiles = InstalledFiles10();
    oldFiles.push_back({"Maps\\Retired\\old.map", BytesOf("a map 1.1 drops")});
    oldFiles.push_back({"Maps\\Retired\\Skins\\old.skin", BytesOf("a skin 1.1 drops")});
    WriteFiles(fixture, oldFiles);
    const std::wstring mods = JoinPath(fixture.LauncherDir(), L"Mods");
    ASSERT_TRUE(MakeFolders(mods));
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.ivp", oldFiles, UpdatedFiles11());
    PublishLocally(fixture, update);

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-getPatch", desk);
    ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
    EXPECT_TRUE(IsUpdated11(fixture));
    EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"Maps"))) << "the dropped folder stayed behind";
    EXPECT_TRUE(PathExists(mods)) << "the player's own folder was removed";
}
