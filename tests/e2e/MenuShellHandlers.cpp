// Recording programs registered in the test prefix in place of the shell's handlers and the installer.
#include "tests/e2e/MenuShellHandlers.h"

#include <windows.h>

#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"
#include "tests/support/LinuxSide.h"
#include "tests/support/RecorderLog.h"
#include "tests/support/TestRegistry.h"

namespace {

// Wine's shell reads the classes of the machine only (a user's HKCU\Software\Classes is not merged into
// HKEY_CLASSES_ROOT as on Windows), so the handlers are registered there; the test user is an
// administrator.
const HKEY kClassesRoot = HKEY_LOCAL_MACHINE;
constexpr wchar_t kClasses[] = L"Software\\Classes";
// The installer's program where the launcher looks for it: in the system folder, which this test program,
// built like the launcher, is given too.
const std::wstring kInstallerProgram = SystemFolder() + L"\\msiexec.exe";
const std::wstring kSavedInstaller = kInstallerProgram + L".saved-by-test";
constexpr wchar_t kDllOverrides[] = L"Software\\Wine\\DllOverrides";

std::wstring FileNameOf(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

}  // namespace

std::vector<std::wstring> RecordedCommandLines(const std::wstring& recorderProgram) {
    std::vector<std::wstring> commandLines;
    for (const std::string& line : LogLines(RecorderLogOf(recorderProgram)))
        commandLines.push_back(WideFromUtf8(line.substr(0, line.find('\t'))));
    return commandLines;
}

bool WaitForRecordedStarts(const std::wstring& recorderProgram, size_t count, unsigned limitMs) {
    return WaitForLogLines(RecorderLogOf(recorderProgram), count, limitMs).size() >= count;
}

ShellHandlerRecorder::ShellHandlerRecorder(std::wstring program, const std::vector<std::wstring>& typesAndProtocols)
    : program_(std::move(program)), progId_(L"Ivl3Test." + FileNameOf(program_)) {
    DeleteFileW((program_ + L".log").c_str());
    placed_ = CopyInto(RecorderPath(), program_);
    const std::wstring progIdKey = std::wstring(kClasses) + L"\\" + progId_;
    if (!RegKeyExists(kClassesRoot, progIdKey)) createdKeys_.push_back(progIdKey);
    placed_ = SetRegText(kClassesRoot, progIdKey + L"\\shell\\open\\command", L"", L"\"" + program_ + L"\" \"%1\"") &&
              placed_;
    for (const std::wstring& name : typesAndProtocols) Register(name);
}

// A file type names the program's class; a protocol (no leading dot) carries the command itself. Keys
// that were not there are made and later deleted whole; values of keys that were there come back.
void ShellHandlerRecorder::Register(const std::wstring& name) {
    const std::wstring key = std::wstring(kClasses) + L"\\" + name;
    auto set = [&](const std::wstring& path, const std::wstring& value, const std::wstring& text) {
        if (RegKeyExists(kClassesRoot, path))
            changed_.push_back(std::make_unique<ScopedRegText>(kClassesRoot, path, value, text));
        else
            placed_ = SetRegText(kClassesRoot, path, value, text) && placed_;
    };
    if (!RegKeyExists(kClassesRoot, key)) createdKeys_.push_back(key);
    if (name.starts_with(L".")) {
        set(key, L"", progId_);
        return;
    }
    set(key, L"", L"URL:" + name);
    set(key, L"URL Protocol", L"");
    if (!RegKeyExists(kClassesRoot, key + L"\\shell")) createdKeys_.push_back(key + L"\\shell");
    set(key + L"\\shell\\open\\command", L"", L"\"" + program_ + L"\" \"%1\"");
}

ShellHandlerRecorder::~ShellHandlerRecorder() {
    changed_.clear();
    for (auto key = createdKeys_.rbegin(); key != createdKeys_.rend(); ++key) DeleteRegTree(kClassesRoot, *key);
    DeleteFileW((program_ + L".log").c_str());
}

RecorderAtInstallerPath::RecorderAtInstallerPath() {
    DeleteFileW((kInstallerProgram + L".log").c_str());
    // A saved original left by an interrupted run is the real one: keep it and put it back at the end.
    hadOriginal_ = GetFileAttributesW(kSavedInstaller.c_str()) != INVALID_FILE_ATTRIBUTES ||
                   MoveFileExW(kInstallerProgram.c_str(), kSavedInstaller.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    placed_ = CopyFileW(RecorderPath().c_str(), kInstallerProgram.c_str(), FALSE) != 0;
    override_ = std::make_unique<ScopedRegText>(HKEY_CURRENT_USER, kDllOverrides, L"msiexec.exe", L"native");
}

RecorderAtInstallerPath::~RecorderAtInstallerPath() {
    DeleteFileW((kInstallerProgram + L".log").c_str());
    if (hadOriginal_) MoveFileExW(kSavedInstaller.c_str(), kInstallerProgram.c_str(), MOVEFILE_REPLACE_EXISTING);
    override_.reset();
}

const wchar_t* RecorderAtInstallerPath::Program() {
    return kInstallerProgram.c_str();
}
