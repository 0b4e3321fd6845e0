#pragma once
// Recording programs in place of what the menu opens: the programs the shell associates with file types
// and web protocols, and the installer's maintenance program at its fixed path. Each recorder is a copy of
// tests\doubles\recorder.exe that appends its command line to "<program>.log"; everything changed in the
// test prefix (class keys, files, overrides) is put back at the end.
#include <memory>
#include <string>
#include <vector>

class ScopedRegText;

// Lines a recorder wrote: the command line before the tab of each line.
std::vector<std::wstring> RecordedCommandLines(const std::wstring& recorderProgram);
// How long a program the shell starts may take to log its start. The first start of a program in a
// prefix loads its libraries from scratch, which took over 10 s on a machine running two test programs
// at once; waiting ends as soon as the line is there.
constexpr unsigned kShellStartLimitMs = 30000;
// Waits up to the limit until the recorder logged at least that many starts.
bool WaitForRecordedStarts(const std::wstring& recorderProgram, size_t count, unsigned limitMs = kShellStartLimitMs);

// A recorder copied to the program path and registered for the file types (".txt") and protocols ("http")
// in the classes of the test prefix that the shell reads (see the .cpp for why the machine's).
class ShellHandlerRecorder {
public:
    ShellHandlerRecorder(std::wstring program, const std::vector<std::wstring>& typesAndProtocols);
    ShellHandlerRecorder(const ShellHandlerRecorder&) = delete;
    ShellHandlerRecorder& operator=(const ShellHandlerRecorder&) = delete;
    ~ShellHandlerRecorder();

    bool placed() const { return placed_; }
    const std::wstring& Program() const { return program_; }
    std::vector<std::wstring> CommandLines() const { return RecordedCommandLines(program_); }

private:
    void Register(const std::wstring& name);

    std::wstring program_;
    std::wstring progId_;
    bool placed_ = false;
    std::vector<std::wstring> createdKeys_;                // deleted with everything below them
    std::vector<std::unique_ptr<ScopedRegText>> changed_;  // values of keys that were there before
};

// The recorder at "<system folder>\msiexec.exe", the installer's program the launcher starts from the
// folder GetSystemDirectoryW names. This program asks the same and is built like the launcher, so the copy
// lands where the launcher's start looks (file-system redirection applies to both); the DLL override
// "native" keeps Wine from preferring its builtin program.
class RecorderAtInstallerPath {
public:
    RecorderAtInstallerPath();
    RecorderAtInstallerPath(const RecorderAtInstallerPath&) = delete;
    RecorderAtInstallerPath& operator=(const RecorderAtInstallerPath&) = delete;
    ~RecorderAtInstallerPath();

    bool placed() const { return placed_; }
    static const wchar_t* Program();

private:
    std::unique_ptr<ScopedRegText> override_;
    bool hadOriginal_ = false;
    bool placed_ = false;
};
