// Recording programs registered in the test prefix in place of the shell's handlers and the installer.
#include "tests/e2e/MenuShellHandlers.h"

#include <windows.h>

#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"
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

std::wstring RecorderBuilt() { return BuildPath(L"tests\\doubles\\recorder.exe"); }

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(kClassesRoot, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

}  // namespace

std::vector<std::wstring> RecordedCommandLines(const std::wstring& recorderProgram) {
    std::string bytes;
    std::vector<std::wstring> lines;
    if (!ReadBytes(recorderProgram + L".log", bytes)) return lines;
    size_t start = 0;
    for (size_t end = bytes.find('\n'); end != std::string::npos; start = end + 1, end = bytes.find('\n', start)) {
        const std::string line = bytes.substr(start, end - start);
        lines.push_back(FromUtf8(line.substr(0, line.find('\t'))));
    }
    return lines;
}

bool WaitForRecordedStarts(const std::wstring& recorderProgram, size_t count, unsigned limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    while (RecordedCommandLines(recorderProgram).size() < count) {
        if (GetTickCount64() > deadline) return false;
        Sleep(50);
    }
    return true;
}

ShellHandlerRecorder::ShellHandlerRecorder(std::wstring program, const std::vector<std::wstring>& typesAndProtocols)
    : program_(std::move(program)), progId_(L"Ivl3Test." + FileNameOf(program_)) {
    DeleteFileW((program_ + L".log").c_str());
    placed_ = CopyInto(RecorderBuilt(), program_);
    const std::wstring progIdKey = std::wstring(kClasses) + L"\\" + progId_;
    if (!KeyExists(progIdKey)) createdKeys_.push_back(progIdKey);
    placed_ = SetRegText(kClassesRoot, progIdKey + L"\\shell\\open\\command", L"",
                         L"\"" + program_ + L"\" \"%1\"") && placed_;
    for (const std::wstring& name : typesAndProtocols) Register(name);
}

// A file type names the program's class; a protocol (no leading dot) carries the command itself. Keys
// that were not there are made and later deleted whole; values of keys that were there come back.
void ShellHandlerRecorder::Register(const std::wstring& name) {
    const std::wstring key = std::wstring(kClasses) + L"\\" + name;
    auto set = [&](const std::wstring& path, const std::wstring& value, const std::wstring& text) {
        if (KeyExists(path))
            changed_.push_back(std::make_unique<ScopedRegText>(kClassesRoot, path, value, text));
        else
            placed_ = SetRegText(kClassesRoot, path, value, text) && placed_;
    };
    if (!KeyExists(key)) createdKeys_.push_back(key);
    if (name.starts_with(L".")) {
        set(key, L"", progId_);
        return;
    }
    set(key, L"", L"URL:" + name);
    set(key, L"URL Protocol", L"");
    if (!KeyExists(key + L"\\shell")) createdKeys_.push_back(key + L"\\shell");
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
    placed_ = CopyFileW(RecorderBuilt().c_str(), kInstallerProgram.c_str(), FALSE) != 0;
    override_ = std::make_unique<ScopedRegText>(HKEY_CURRENT_USER, kDllOverrides, L"msiexec.exe", L"native");
}

RecorderAtInstallerPath::~RecorderAtInstallerPath() {
    DeleteFileW((kInstallerProgram + L".log").c_str());
    if (hadOriginal_) MoveFileExW(kSavedInstaller.c_str(), kInstallerProgram.c_str(), MOVEFILE_REPLACE_EXISTING);
    override_.reset();
}

const wchar_t* RecorderAtInstallerPath::Program() { return kInstallerProgram.c_str(); }
