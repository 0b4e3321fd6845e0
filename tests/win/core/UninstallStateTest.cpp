// The uninstall state starts the installer's maintenance program from the system folder with the package
// value. For this test our recording program stands at that path in the test prefix, so the test sees
// exactly what was started, with which arguments and in which folder, and nothing else runs.
//
// Where that path lands: the launcher asks GetSystemDirectoryW, and so does this test, which is built like
// the launcher (32-bit or 64-bit); in a 64-bit prefix a 32-bit program's system folder is redirected to
// "C:\windows\syswow64" for both. The recorder is therefore copied through the very same path the
// launcher uses, and lands where the launcher's start looks. Wine 8 runs a real program it finds there
// instead of its builtin msiexec; the "msiexec.exe" = "native" DLL override set for the test keeps it that
// way where the builtin would otherwise be preferred. The original program, the override and the log are
// restored at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "launcher/app/RunStateLoop.h"
#include "launcher/core/RunStates.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/platform/Utf8.h"
#include "tests/support/BuildTree.h"
#include "tests/support/RecorderLog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRegistry.h"

using enum RunState;

namespace {

constexpr wchar_t kDllOverrides[] = L"Software\\Wine\\DllOverrides";
constexpr DWORD kLogWaitLimitMs = 20000;

// The installer's program where the launcher looks for it, and the files the test keeps beside it.
const std::wstring kInstallerProgram = SystemFolder() + L"\\msiexec.exe";
const std::wstring kInstallerLog = kInstallerProgram + L".log";
const std::wstring kSavedInstaller = kInstallerProgram + L".saved-by-test";

// The recorder in place of the installer's program for one test.
class RecorderAtInstallerPath {
public:
    RecorderAtInstallerPath() : previousOverride_(GetRegText(HKEY_CURRENT_USER, kDllOverrides, L"msiexec.exe")) {
        DeleteFileW(kInstallerLog.c_str());
        // A saved original left by an interrupted run is the real one: keep it and put it back at the end.
        hadOriginal_ = GetFileAttributesW(kSavedInstaller.c_str()) != INVALID_FILE_ATTRIBUTES ||
                       MoveFileExW(kInstallerProgram.c_str(), kSavedInstaller.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        placed_ = CopyFileW(RecorderPath().c_str(), kInstallerProgram.c_str(), FALSE) != 0;
        SetRegText(HKEY_CURRENT_USER, kDllOverrides, L"msiexec.exe", L"native");
    }
    RecorderAtInstallerPath(const RecorderAtInstallerPath&) = delete;
    RecorderAtInstallerPath& operator=(const RecorderAtInstallerPath&) = delete;
    ~RecorderAtInstallerPath() {
        DeleteFileW(kInstallerLog.c_str());
        if (hadOriginal_) MoveFileExW(kSavedInstaller.c_str(), kInstallerProgram.c_str(), MOVEFILE_REPLACE_EXISTING);
        if (previousOverride_)
            SetRegText(HKEY_CURRENT_USER, kDllOverrides, L"msiexec.exe", *previousOverride_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kDllOverrides, L"msiexec.exe");
    }
    bool placed() const { return placed_; }

private:
    std::optional<std::wstring> previousOverride_;
    bool hadOriginal_ = false;
    bool placed_ = false;
};

// The recorder's first complete line: command line and current folder. The started program runs on its
// own, so the test waits for the line, up to a limit.
std::optional<std::wstring> WaitForLogLine() {
    const std::vector<std::string> lines = WaitForLogLines(kInstallerLog, 1, kLogWaitLimitMs);
    if (lines.empty()) return std::nullopt;
    return Utf8ToUtf16(lines[0]);
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

}  // namespace

TEST(UninstallState, StartsTheInstallerProgramWithThePackageInTheCurrentFolder) {
    RecorderAtInstallerPath recorder;
    ASSERT_TRUE(recorder.placed()) << "the recorder is not built beside this test: tests\\doubles\\recorder.exe";
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::wstring package = TheProductSettings().GetPackage();
    ASSERT_FALSE(package.empty());

    RunState next = Menu;
    {
        ScopedCurrentFolder current(folder.Path());
        next = UninstallState();
    }
    EXPECT_EQ(next, Exit);

    const std::optional<std::wstring> line = WaitForLogLine();
    ASSERT_TRUE(line.has_value()) << "the program at the installer's path was not started";
    const size_t tab = line->find(L'\t');
    ASSERT_NE(tab, std::wstring::npos) << *line;
    const std::wstring commandLine = line->substr(0, tab);
    const std::wstring startFolder = line->substr(tab + 1);

    // The program as the shell wrote it, quoted or not, then the parameters exactly.
    const std::wstring quotedProgram = L"\"" + kInstallerProgram + L"\"";
    const std::wstring parameters = L" /i " + package;
    ASSERT_GT(commandLine.size(), parameters.size()) << commandLine;
    const std::wstring programPart = commandLine.substr(0, commandLine.size() - parameters.size());
    EXPECT_TRUE(EqualIgnoringCase(programPart, quotedProgram) || EqualIgnoringCase(programPart, kInstallerProgram))
        << commandLine;
    EXPECT_EQ(commandLine.substr(programPart.size()), parameters);
    EXPECT_TRUE(EqualIgnoringCase(FullPath(startFolder), FullPath(folder.Path())))
        << startFolder << " != " << folder.Path();
}
