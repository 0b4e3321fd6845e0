// The update helper LauncherSupport.dat, run for real: it copies the program named on its command line
// into a new folder under the temporary folder and starts the copy with the switches that follow, in the
// current folder it was given. The recording double stands in for the launcher, so its log shows the
// copy's command line and folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/config/FolderListing.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using namespace update_test;

std::wstring TemporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

struct HelperRun {
    bool started = false;
    DWORD exitCode = 0;
    DWORD processId = 0;
};

// Runs the helper with the arguments after its quoted path, in the given folder, until it ends.
HelperRun RunHelper(const std::wstring& arguments, const std::wstring& currentFolder) {
    const std::wstring helper = UpdateHelperPath();
    std::wstring commandLine = L"\"" + helper + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    HelperRun run;
    run.started = CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 currentFolder.c_str(), &startup, &child) != FALSE;
    if (!run.started) return run;
    run.processId = child.dwProcessId;
    WaitForSingleObject(child.hProcess, 30000);
    GetExitCodeProcess(child.hProcess, &run.exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return run;
}

// The folders the helper with this process id made under the temporary folder.
std::vector<std::wstring> HelperFolders(DWORD processId) {
    std::vector<std::wstring> folders;
    const std::wstring temp = TemporaryFolder();
    WIN32_FIND_DATAW found = {};
    FolderListing listing(temp + L"ivl3update-" + std::to_wstring(processId) + L"-*", found);
    if (!listing.IsOpen()) return folders;
    do {
        folders.push_back(temp + found.cFileName);
    } while (listing.Next(found));
    return folders;
}

void RemoveWhenFree(const std::wstring& folder) {
    for (int attempt = 0; attempt < 50 && FileExists(folder); ++attempt) {
        DeleteTree(folder);
        if (FileExists(folder)) Sleep(100);
    }
}

// The one launcher copy that the helper started and what it recorded; its folder is removed afterwards.
void ReadStartedCopy(const HelperRun& run, std::wstring& copy, std::optional<std::string>& log) {
    const std::vector<std::wstring> folders = HelperFolders(run.processId);
    ASSERT_EQ(folders.size(), 1u);
    copy = folders[0] + L"\\IVL3EP1.exe";
    log = WaitForLog(copy + L".log");
    RemoveWhenFree(folders[0]);
}

class LauncherSupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(UpdateHelperPath())) << "LauncherSupport.dat not built";
        ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), launcherFolder_.PathOf(L"IVL3EP1.exe").c_str(), FALSE));
    }

    TempFolder launcherFolder_;
    TempFolder installation_;
};

TEST_F(LauncherSupportTest, StartsACopyFromTheTemporaryFolderWithTheSwitchesInTheSameFolder) {
    const std::wstring switches = L"-update -getPatch -patchBase http://127.0.0.1:8080/updates";
    const HelperRun run =
        RunHelper(L"\"" + launcherFolder_.PathOf(L"IVL3EP1.exe") + L"\" " + switches, installation_.Path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);

    std::wstring copy;
    std::optional<std::string> log;
    ASSERT_NO_FATAL_FAILURE(ReadStartedCopy(run, copy, log));
    ASSERT_TRUE(log.has_value()) << "the copy was not started";
    const std::string expected = "\"" + ToNarrow(copy) + "\" " + ToNarrow(switches) + "\t" +
                                 ToNarrow(installation_.Path()) + "\n";
    EXPECT_EQ(*log, expected);
    // The original was only read.
    EXPECT_FALSE(FileExists(launcherFolder_.PathOf(L"IVL3EP1.exe.log")));
}

TEST_F(LauncherSupportTest, SwitchesArePassedExactlyAsReceived) {
    const std::wstring switches = L"-update  \"quoted value\"   -x";
    const HelperRun run =
        RunHelper(L"\"" + launcherFolder_.PathOf(L"IVL3EP1.exe") + L"\"   " + switches, installation_.Path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    std::wstring copy;
    std::optional<std::string> log;
    ASSERT_NO_FATAL_FAILURE(ReadStartedCopy(run, copy, log));
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->substr(0, log->find('\t')), "\"" + ToNarrow(copy) + "\" " + ToNarrow(switches));
}

TEST_F(LauncherSupportTest, WrongArgumentsStartNothing) {
    const std::wstring missing = launcherFolder_.PathOf(L"missing.exe");
    const std::wstring unquoted = launcherFolder_.PathOf(L"IVL3EP1.exe");
    const std::wstring cases[] = {
        L"",
        unquoted + L" -update",
        L"\"" + missing + L"\" -update",
        L"\"\" -update",
        L"\"" + unquoted,
    };
    for (const std::wstring& arguments : cases) {
        const HelperRun run = RunHelper(arguments, installation_.Path());
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 1u) << arguments;
        const std::vector<std::wstring> folders = HelperFolders(run.processId);
        for (const std::wstring& folder : folders) RemoveWhenFree(folder);
        EXPECT_TRUE(folders.empty()) << arguments;
    }
    EXPECT_FALSE(FileExists(launcherFolder_.PathOf(L"IVL3EP1.exe.log")));
}

}  // namespace
