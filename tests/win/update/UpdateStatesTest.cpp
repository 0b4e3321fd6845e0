// The update run states. The query outcomes run in this process against a patch list in a local folder.
// The patch session decides by the system version and by where the program runs, which a process sets
// once, so those cases run a copy of this test program: placed outside or inside the temporary folder,
// with the prefix told to report Windows XP or Windows 7 to it, and a recording double as the update
// helper beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/app/RunStateLoop.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/platform/Registry.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/flow/UpdateStates.h"
#include "launcher/update/flow/UpdateStates.h"
#include "launcher/update/list/PatchHash.h"
#include "patchkit/Sha256.h"
#include "tests/win/update/UpdateTestSupport.h"

using enum RunState;

namespace {

using namespace update_test;

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kAppDefaultsKey[] = L"Software\\Wine\\AppDefaults\\";

// The installed product's list name, as the query asks for it.
std::string ListName() {
    const ProductSettings& settings = TheProductSettings();
    std::string name = ToNarrow(settings.GetSku() + L"_" + settings.GetLanguage() + L"_1.0.patchinfo");
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// An update service in a local folder: "patchBase" names it.
class UpdateStatesTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        TheApp().patchBase = ToNarrow(service_.Path());
    }
    void Publish(const std::string& list) { ASSERT_TRUE(service_.WriteFile(ToWide(ListName()), list)); }

    TempFolder service_;
};

struct QueryCase {
    const char* name;
    std::string list;  // empty: no list at all
    const wchar_t* message;
};

TEST_F(UpdateStatesTest, AFailedQueryReturnsToTheMenuOrEndsTheRun) {
    const QueryCase cases[] = {
        {"no list", "", L"NoPatchesAvailable"},
        {"html page", "<html>\n", L"NoPatchesAvailable"},
        {"malformed list", "base\nunknown|a|1\n*\n", L"InternalErrorPatchUnavailable"},
        {"no entries", "base\n*\n", L"InternalErrorPatchUnavailable"},
    };
    for (const QueryCase& c : cases) {
        DeleteFileW(service_.PathOf(ToWide(ListName())).c_str());
        if (!c.list.empty()) Publish(c.list);
        {
            MessageBoxWatcher watcher;
            EXPECT_EQ(CheckForUpdatesState(), Menu) << c.name;
            EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{c.message}) << c.name;
        }
        {
            MessageBoxWatcher watcher;
            EXPECT_EQ(GetPatchState(), Exit) << c.name;
            EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{c.message}) << c.name;
        }
    }
}

TEST_F(UpdateStatesTest, DecliningTheOfferedUpdateDownloadsNothing) {
    Publish(ToNarrow(service_.Path()) + "\ncopy|file.bin|4|0|file.bin\n*\n");
    MessageBoxWatcher watcher(IDNO);
    EXPECT_EQ(CheckForUpdatesState(), Menu);
    const auto boxes = MessageBoxes(watcher);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"UpdateOffer [4 bytes]");
    EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_FALSE(PathExists(folder_.PathOf(L"patches")));
}

// A list that was applied once and left the installed version as it was is not offered again, from the
// menu or with "-getPatch"; once it changes it is offered as any other.
TEST_F(UpdateStatesTest, AListThatLeftTheVersionIsNotOfferedAgainUntilItChanges) {
    const std::string list = ToNarrow(service_.Path()) + "\ncopy|file.bin|4|0|file.bin\n*\n";
    Publish(list);
    const std::string digest = Sha256Hex(reinterpret_cast<const uint8_t*>(list.data()), list.size());
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"RefusedUpdateList", ToWide(digest)));
    {
        MessageBoxWatcher watcher;
        EXPECT_EQ(CheckForUpdatesState(), Menu);
        EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{L"UpdateAlreadyTried [1.0]"});
    }
    {
        MessageBoxWatcher watcher;
        EXPECT_EQ(GetPatchState(), Exit);
        EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{L"UpdateAlreadyTried [1.0]"});
    }
    Publish(list + "; changed by the publisher\n");
    MessageBoxWatcher watcher(IDNO);
    EXPECT_EQ(CheckForUpdatesState(), Menu);
    EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{L"UpdateOffer [4 bytes]"});
}

// Two lists that each leave the version as it was, served in turn: both are remembered, so neither comes
// back. The run is the hand-over's copy ("-update"), which applies in this process.
TEST_F(UpdateStatesTest, TwoListsThatLeftTheVersionAreBothRemembered) {
    const std::string content = "a file that brings no new version";
    ASSERT_TRUE(service_.WriteFile(L"file.bin", content));
    char copyLine[128] = {};
    snprintf(copyLine, sizeof copyLine, "copy|file.bin|%u|%x|Installed\\file.bin\n",
             static_cast<unsigned>(content.size()),
             PatchFileHash(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    const std::string base = ToNarrow(service_.Path()) + "\n";
    const std::string first = base + copyLine + "*\n";
    const std::string second = base + "; the publisher's second try\n" + copyLine + "*\n";
    TheApp().updateMode = true;
    const struct {
        const char* name;
        const std::string& list;
        const wchar_t* message;
    } turns[] = {
        {"first list, applied", first, L"UpdateLeftVersion [1.0]"},
        {"second list, applied", second, L"UpdateLeftVersion [1.0]"},
        {"first list again", first, L"UpdateAlreadyTried [1.0]"},
        {"second list again", second, L"UpdateAlreadyTried [1.0]"},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        Publish(turn.list);
        MessageBoxWatcher watcher;
        EXPECT_EQ(GetPatchState(), Exit);
        EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{turn.message});
    }
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Installed\\file.bin")), content);
}

// The lists remembered belong to the version they were refused at: at any other they are offered again.
TEST_F(UpdateStatesTest, ListsRefusedAtAnotherVersionAreOffered) {
    const std::string list = ToNarrow(service_.Path()) + "\ncopy|file.bin|4|0|file.bin\n*\n";
    Publish(list);
    const std::string digest = Sha256Hex(reinterpret_cast<const uint8_t*>(list.data()), list.size());
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"RefusedUpdateList", L"0.9:" + ToWide(digest)));
    MessageBoxWatcher watcher(IDNO);
    EXPECT_EQ(CheckForUpdatesState(), Menu);
    EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{L"UpdateOffer [4 bytes]"});
}

// --- The patch session in a copy of this program ---------------------------------------------------

// What the copy runs: a session over a service folder, given through the environment.
constexpr wchar_t kServiceVariable[] = L"IVL3_UPDATE_TEST_SERVICE";
constexpr wchar_t kModeVariable[] = L"IVL3_UPDATE_TEST_MODE";

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? value : L"";
}

// A copy of a file the service offers.
PatchEntry ServiceCopy(const std::wstring& service, const std::string& name, const std::string& target) {
    const auto bytes = ReadFileBytes(service + L"\\" + ToWide(name));
    PatchEntry copy = Entry(OpCopy, name, target);
    copy.size = bytes ? static_cast<int32_t>(bytes->size()) : 0;
    copy.hash = bytes ? PatchFileHash(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()) : 0;
    return copy;
}

// One copied file, "file.bin", as the service offers it, and the SKU file of the version it brings (an
// update that leaves the installed version as it was is an error).
PatchList ServiceList(const std::wstring& service, bool patchSelf) {
    PatchList list = ListOf({});
    list.baseUrl = ToNarrow(service) + "/";
    if (patchSelf) list.entries.push_back(Entry(OpPatchSelf, "IVL3EP1.exe"));
    list.entries.push_back(ServiceCopy(service, "file.bin", "Installed\\file.bin"));
    const ProductSettings& settings = TheProductSettings();
    list.entries.push_back(ServiceCopy(service, "version.sku",
                                       ToNarrow(settings.GetSku() + L"_" + settings.GetLanguage() + L"_9.9.SkuDef")));
    return list;
}

// Runs in the copy only (disabled in a normal run). Each mode checks what the copy can see itself;
// the outer test checks what it left behind.
TEST(UpdateSessionInCopy, DISABLED_Session) {
    const std::wstring service = Variable(kServiceVariable);
    const std::wstring mode = Variable(kModeVariable);
    ASSERT_FALSE(service.empty());
    TempFolder texts;
    ASSERT_TRUE(texts.WriteFile(L"strings.csf", MakeCsf(UpdateTexts())));
    ASSERT_TRUE(TheStringManager().Load(texts.PathOf(L"strings.csf")));
    TheApp().patchBase = ToNarrow(service);
    if (mode == L"apply" || mode == L"apply-update-mode" || mode == L"hand-over" || mode == L"hand-over-self") {
        TheApp().updateMode = mode == L"apply-update-mode";
        MessageBoxWatcher watcher;
        const RunState next = RunPatchSession(MakeUpdateContext(), ServiceList(service, mode == L"hand-over-self"));
        EXPECT_EQ(next, TheApp().updateMode ? Exit : Menu);
        EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{L"PatchSuccessful"});
    } else if (mode == L"restart-cancel") {
        PatchList list = ListOf({Entry(OpRunReboot, "later.exe")});
        list.baseUrl = ToNarrow(service) + "/";
        const auto bytes = ReadFileBytes(service + L"\\later.exe");
        ASSERT_TRUE(bytes.has_value());
        list.entries[0].size = static_cast<int32_t>(bytes->size());
        list.entries[0].hash = PatchFileHash(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        MessageBoxWatcher watcher(IDCANCEL);
        EXPECT_EQ(RunPatchSession(MakeUpdateContext(), list), Exit);
        const auto boxes = MessageBoxes(watcher);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"SysRestart");
        EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDOK, IDCANCEL}));
    } else if (mode == L"failed-download") {
        // A file that does not match the list fails the download: the same message either way, then the
        // menu, or the end of a run started with "-update" (its helper opens the menu).
        PatchList list = ServiceList(service, false);
        list.entries[0].hash ^= 1;
        for (const bool updateMode : {false, true}) {
            SCOPED_TRACE(updateMode);
            TheApp().updateMode = updateMode;
            MessageBoxWatcher watcher;
            EXPECT_EQ(RunPatchSession(MakeUpdateContext(), list), updateMode ? Exit : Menu);
            EXPECT_EQ(BoxTexts(watcher), std::vector<std::wstring>{L"UpdateFileNotForThisInstallation [file.bin]"});
        }
    } else {
        FAIL() << "unknown mode";
    }
}

class CopiedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.WriteFile(L"file.bin", std::string("updated content")));
        ASSERT_TRUE(service_.WriteFile(L"version.sku", std::string("; the version the update brings\r\n")));
        ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), service_.PathOf(L"later.exe").c_str(), FALSE));
        // The copy runs in the installation, which "InstallPath" names: the list's targets are placed there.
        DeleteInstallationKeys();
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", installation_.Path()));
    }
    void TearDown() override {
        DeleteInstallationKeys();
        for (const std::wstring& name : copies_) DeleteRegTree(HKEY_CURRENT_USER, (kAppDefaultsKey + name).c_str());
        if (!outsideTemp_.empty()) DeleteTree(outsideTemp_);
    }

    // A folder outside the temporary folder, at the root of drive C:.
    std::wstring OutsideTemporaryFolder() {
        outsideTemp_ =
            L"C:\\ivl3copy-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        CreateDirectoryW(outsideTemp_.c_str(), nullptr);
        return outsideTemp_;
    }

    // The copy of this program in folder, with the system version the prefix reports to it; returns its
    // exit code, or -1 when it did not start or end.
    int RunCopy(const std::wstring& folder, const wchar_t* windowsVersion, const std::wstring& mode) {
        const std::wstring name = L"updcopy-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
        const std::wstring program = folder + L"\\" + name;
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        if (!CopyFileW(self, program.c_str(), FALSE)) return -1;
        copies_.push_back(name);
        SetRegText(HKEY_CURRENT_USER, (kAppDefaultsKey + name).c_str(), L"Version", windowsVersion);

        SetEnvironmentVariableW(kTestsFolderVariable, ModuleFolder().c_str());
        SetEnvironmentVariableW(kServiceVariable, service_.Path().c_str());
        SetEnvironmentVariableW(kModeVariable, mode.c_str());
        std::wstring commandLine =
            L"\"" + program + L"\" --gtest_also_run_disabled_tests --gtest_filter=UpdateSessionInCopy.*";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION child = {};
        const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                            installation_.Path().c_str(), &startup, &child);
        SetEnvironmentVariableW(kTestsFolderVariable, nullptr);
        SetEnvironmentVariableW(kServiceVariable, nullptr);
        SetEnvironmentVariableW(kModeVariable, nullptr);
        if (!started) return -1;
        DWORD exitCode = static_cast<DWORD>(-1);
        if (WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0)
            GetExitCodeProcess(child.hProcess, &exitCode);
        else
            TerminateProcess(child.hProcess, 1);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        return static_cast<int>(exitCode);
    }

    TempFolder service_;
    TempFolder installation_;
    TempFolder temporaryPlace_;
    std::wstring outsideTemp_;
    std::vector<std::wstring> copies_;
};

TEST_F(CopiedProgramTest, OnWindowsXpTheUpdateRunsInTheLaunchersOwnProcess) {
    const std::wstring folder = OutsideTemporaryFolder();
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), (folder + L"\\LauncherSupport.dat").c_str(), FALSE));
    EXPECT_EQ(RunCopy(folder, L"winxp", L"apply"), 0);
    EXPECT_EQ(ReadFileBytes(installation_.PathOf(L"Installed\\file.bin")), "updated content");
    EXPECT_FALSE(PathExists(folder + L"\\LauncherSupport.dat.log"));
}

// The update brings a new version: the lists refused at the old one are forgotten.
TEST_F(CopiedProgramTest, AfterASuccessfulUpdateRunStartedWithUpdateTheRunEnds) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"RefusedUpdateList", L"1.0:" + std::wstring(64, L'a')));
    EXPECT_EQ(RunCopy(OutsideTemporaryFolder(), L"winxp", L"apply-update-mode"), 0);
    EXPECT_EQ(ReadFileBytes(installation_.PathOf(L"Installed\\file.bin")), "updated content");
    EXPECT_FALSE(GetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"RefusedUpdateList").has_value());
}

// The helper beside the launcher is started by its full path with the launcher's path and the switches,
// in the launcher's current folder, and the launcher ends at once with 0.
TEST_F(CopiedProgramTest, OnWindows7TheUpdateIsHandedToTheHelper) {
    for (const auto& [version, mode] : {std::pair{L"win7", L"hand-over"}, std::pair{L"winxp", L"hand-over-self"}}) {
        const std::wstring folder = OutsideTemporaryFolder();
        ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), (folder + L"\\LauncherSupport.dat").c_str(), FALSE));
        EXPECT_EQ(RunCopy(folder, version, mode), 0) << mode;
        const auto log = WaitForLog(folder + L"\\LauncherSupport.dat.log");
        ASSERT_TRUE(log.has_value()) << mode;
        const std::string program = ToNarrow(folder + L"\\updcopy-" + std::to_wstring(GetCurrentProcessId()) + L".exe");
        const std::string expected = "\"" + ToNarrow(folder) + "\\LauncherSupport.dat\" \"" + program +
                                     "\" -update -getPatch -patchBase " + ToNarrow(service_.Path()) + "\t" +
                                     ToNarrow(installation_.Path()) + "\n";
        EXPECT_EQ(*log, expected) << mode;
        EXPECT_FALSE(PathExists(installation_.PathOf(L"patches"))) << mode;
        DeleteTree(folder);
        outsideTemp_.clear();
    }
}

// A launcher started with "-update" is the hand-over's copy: even outside the temporary folder (elevated
// as another administrator, it sees that one's temporary folder) it never hands over again.
TEST_F(CopiedProgramTest, ARunStartedWithUpdateNeverHandsOverAndEndsAfterAFailure) {
    const std::wstring folder = OutsideTemporaryFolder();
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), (folder + L"\\LauncherSupport.dat").c_str(), FALSE));
    EXPECT_EQ(RunCopy(folder, L"win7", L"failed-download"), 0);
    EXPECT_FALSE(PathExists(folder + L"\\LauncherSupport.dat.log")) << "the run was handed over";
    EXPECT_FALSE(PathExists(installation_.PathOf(L"Installed\\file.bin")));
}

TEST_F(CopiedProgramTest, ALauncherInTheTemporaryFolderNeverHandsOver) {
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), temporaryPlace_.PathOf(L"LauncherSupport.dat").c_str(), FALSE));
    EXPECT_EQ(RunCopy(temporaryPlace_.Path(), L"win7", L"hand-over-self"), 0);  // its session ran to the end
    EXPECT_FALSE(PathExists(temporaryPlace_.PathOf(L"LauncherSupport.dat.log")));
    EXPECT_EQ(ReadFileBytes(installation_.PathOf(L"Installed\\file.bin")), "updated content");
}

TEST_F(CopiedProgramTest, ARestartDeclinedWithCancelEndsTheRunWithoutRestarting) {
    EXPECT_EQ(RunCopy(OutsideTemporaryFolder(), L"winxp", L"restart-cancel"), 0);
    const auto value = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch0");
    RegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
        RegDeleteValueW(key.get(), L"EXEPatch0");
    ASSERT_TRUE(value.has_value());
    // A private copy of the checked file, beside the stored files.
    const std::wstring start = L"\"" + installation_.PathOf(L"patches\\deferred\\");
    EXPECT_EQ(_wcsnicmp(value->c_str(), start.c_str(), start.size()), 0) << *value;
    EXPECT_EQ(value->back(), L'"') << *value;
}

}  // namespace
