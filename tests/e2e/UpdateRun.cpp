// The update scenarios' runner and files.
#include "tests/e2e/UpdateRun.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "tests/e2e/Clock.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FileTree.h"
#include "tests/e2e/MenuDriver.h"
#include "tests/e2e/TestRegistry.h"

namespace {

constexpr DWORD kPollMs = 20;
constexpr int kMessageTextId = 0xFFFF;  // the static control that holds a message box's text
constexpr wchar_t kLauncherAppDefaults[] = L"Software\\Wine\\AppDefaults\\IVL3EP1.exe";

// A kernel handle, closed when it goes out of scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::wstring PlainText(HWND window) {
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

struct BoxSearch {
    std::vector<std::pair<HWND, DWORD>> found;  // box and its process
};

// A message box of another process: a visible dialog with the text control.
BOOL CALLBACK CollectForeignBox(HWND window, LPARAM parameter) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (ClassNameOf(window) != kDialogClass || GetDlgItem(window, kMessageTextId) == nullptr) return TRUE;
    reinterpret_cast<BoxSearch*>(parameter)->found.emplace_back(window, owner);
    return TRUE;
}

void PumpOwnMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// This process's environment with the given variables set or replaced, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* current = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) entries.push_back(entry);
        FreeEnvironmentStringsW(current);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring prefix = name + L"=";
        std::erase_if(entries, [&](const std::wstring& entry) {
            return CompareStringOrdinal(entry.c_str(), static_cast<int>(std::min(entry.size(), prefix.size())),
                                        prefix.c_str(), static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
        });
        entries.push_back(prefix + value);
    }
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    block += L'\0';
    return block;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

bool Contains(const std::vector<TreeFile>& files, const std::string& path) {
    return std::any_of(files.begin(), files.end(), [&](const TreeFile& file) { return file.path == path; });
}

// No file of `gone` that `kept` lacks is in the launcher folder.
::testing::AssertionResult LacksOthers(const FixtureInstallation& fixture, const std::vector<TreeFile>& gone,
                                       const std::vector<TreeFile>& kept) {
    for (const TreeFile& file : gone) {
        if (!Contains(kept, file.path) && PathExists(JoinPath(fixture.LauncherDir(), Wide(file.path))))
            return ::testing::AssertionFailure() << file.path << " is there";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

int AnswerOkButNeverRestart(const SeenBox& box) {
    return box.text == TableText(L"english", "Launcher:SysRestart") ? IDCANCEL : IDOK;
}

void BoxDesk::Poll() {
    BoxSearch search;
    EnumWindows(CollectForeignBox, reinterpret_cast<LPARAM>(&search));
    std::erase_if(answered_, [&](HWND box) {
        return std::none_of(search.found.begin(), search.found.end(), [&](const auto& seen) { return seen.first == box; });
    });
    for (const auto& [box, processId] : search.found) {
        if (answered_.count(box) != 0) continue;
        answered_.insert(box);
        DeskBox seen{{PlainText(box), PlainText(GetDlgItem(box, kMessageTextId))}, processId, IDOK};
        seen.answer = answer_(seen.box);
        HWND button = GetDlgItem(box, seen.answer);
        seen.offered = button != nullptr;
        seen_.push_back(seen);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(seen.answer, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}

std::vector<std::wstring> BoxDesk::Texts() const {
    std::vector<std::wstring> texts;
    for (const DeskBox& seen : seen_) texts.push_back(seen.box.text);
    return texts;
}

ProgramOutcome RunWithDesk(const ProgramStart& start, BoxDesk& desk) {
    ProgramOutcome outcome;
    std::wstring commandLine = CommandLineOf(start);
    std::wstring environment = EnvironmentBlock(start.environment);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    outcome.startCounter = CounterNow();
    if (!CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        start.currentFolder.empty() ? nullptr : start.currentFolder.c_str(), &startup, &info))
        return outcome;
    outcome.started = true;
    OwnedHandle process(info.hProcess);
    OwnedHandle thread(info.hThread);

    const size_t firstBox = desk.Seen().size();
    const ULONGLONG deadline = GetTickCount64() + start.timeLimitMs;
    for (;;) {
        HANDLE waited = process.get();
        const DWORD wait = MsgWaitForMultipleObjects(1, &waited, FALSE, kPollMs, QS_ALLINPUT);
        PumpOwnMessages();
        if (wait == WAIT_OBJECT_0) break;
        desk.Poll();
        const bool goOn = !start.whileRunning || start.whileRunning(info.dwProcessId);
        const bool late = GetTickCount64() > deadline;
        if (!goOn || late) {
            TerminateProcess(process.get(), 0xDEAD);
            WaitForSingleObject(process.get(), 5000);
            outcome.stopped = !goOn;
            outcome.timedOut = goOn;
            break;
        }
    }
    outcome.endCounter = CounterNow();
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    outcome.exitCode = static_cast<int>(code);
    for (size_t index = firstBox; index < desk.Seen().size(); ++index)
        if (desk.Seen()[index].processId == info.dwProcessId) outcome.boxes.push_back(desk.Seen()[index].box);
    return outcome;
}

void ExpectOnlyMessage(const ProgramOutcome& outcome, const std::wstring& caption, const std::wstring& text) {
    EXPECT_TRUE(outcome.started) << "the launcher could not be started";
    EXPECT_FALSE(outcome.timedOut) << "the launcher did not end and was killed";
    EXPECT_EQ(outcome.exitCode, 0);
    const bool onlyThat = outcome.boxes.size() == 1 && outcome.boxes[0].caption == caption &&
                          outcome.boxes[0].text == text;
    EXPECT_TRUE(onlyThat) << "expected only: " << caption << " / " << text;
    if (onlyThat) return;
    for (const SeenBox& box : outcome.boxes) ADD_FAILURE() << "message: " << box.caption << " / " << box.text;
}

ProgramStart UpdateStart(const FixtureInstallation& fixture, const std::wstring& arguments) {
    EXPECT_TRUE(MakeFolders(fixture.TempDir()));
    ProgramStart start = fixture.LauncherStart(arguments);
    start.environment.push_back({L"TMP", fixture.TempDir()});
    start.environment.push_back({L"TEMP", fixture.TempDir()});
    return start;
}

UpdateRun RunUpdate(const FixtureInstallation& fixture, const std::wstring& arguments, BoxDesk& desk,
                    std::function<bool(DWORD processId)> look) {
    UpdateRun run;
    ProgramStart start = UpdateStart(fixture, arguments);
    HWND closed = nullptr;
    start.whileRunning = [&](DWORD processId) {
        if (look && !look(processId)) return false;
        HWND menu = TopWindowOf(processId, kMenuClass);
        if (menu != nullptr && menu != closed) {
            run.menuShown = true;
            closed = menu;
            PostClose(menu);
        }
        return true;
    };
    run.outcome = RunWithDesk(start, desk);
    return run;
}

LauncherWindowsVersion::LauncherWindowsVersion(const wchar_t* version)
    : value_(std::make_unique<ScopedRegText>(HKEY_CURRENT_USER, kLauncherAppDefaults, L"Version", version)) {}

LauncherWindowsVersion::~LauncherWindowsVersion() = default;

void InstallUpdatable(FixtureInstallation& fixture) {
    fixture.InstallGood();
    fixture.InstallUpdateParts();
    WriteFiles(fixture, InstalledFiles10());
}

std::wstring ServedFolder(const FixtureInstallation& fixture) { return JoinPath(fixture.Root(), L"served"); }

UpdateSource Update10To11() {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.rtp", InstalledFiles10(), UpdatedFiles11());
    return update;
}

std::wstring WideAscii(const std::string& text) { return Wide(text); }

std::string NarrowAscii(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

std::vector<uint8_t> GameData(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Runs of repeated values, as packed game data has them, among noise.
        bytes[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<TreeFile> InstalledFiles10() {
    return {
        {"Data\\units.ini", Bytes("[Archer]\r\nrange=5\r\ncost=40\r\n[Knight]\r\nrange=1\r\ncost=90\r\n")},
        {"Data\\terrain.big", GameData(64 * 1024, 10)},
        {"Data\\retired.txt", Bytes("retired in 1.1\r\n")},
    };
}

std::vector<TreeFile> UpdatedFiles11() {
    std::vector<uint8_t> terrain = GameData(64 * 1024, 10);
    for (size_t at : {100u, 20000u, 50000u}) terrain[at] ^= 0xFF;
    const std::vector<uint8_t> inserted = GameData(300, 11);
    terrain.insert(terrain.begin() + 30000, inserted.begin(), inserted.end());
    return {
        {"Data\\units.ini", Bytes("[Archer]\r\nrange=6\r\ncost=45\r\n[Knight]\r\nrange=1\r\ncost=85\r\n")},
        {"Data\\terrain.big", terrain},
        {"IVL3EP1_english_1.1.SkuDef", Bytes("; game version\r\nset-exe Game\\1.1\\ivl3game.exe\r\n")},
        {"Game\\1.1\\ivl3game.exe", Bytes("MZ game 1.1")},
    };
}

void WriteFiles(const FixtureInstallation& fixture, const std::vector<TreeFile>& files) {
    for (const TreeFile& file : files)
        ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), Wide(file.path)), file.bytes)) << file.path;
}

::testing::AssertionResult HasFiles(const FixtureInstallation& fixture, const std::vector<TreeFile>& files) {
    for (const TreeFile& file : files) {
        std::string bytes;
        if (!ReadBytes(JoinPath(fixture.LauncherDir(), Wide(file.path)), bytes))
            return ::testing::AssertionFailure() << file.path << " is missing";
        if (bytes != std::string(file.bytes.begin(), file.bytes.end()))
            return ::testing::AssertionFailure() << file.path << " has other bytes";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsUnchanged10(const FixtureInstallation& fixture) {
    ::testing::AssertionResult old = HasFiles(fixture, InstalledFiles10());
    return old ? LacksOthers(fixture, UpdatedFiles11(), InstalledFiles10()) : old;
}

::testing::AssertionResult IsUpdated11(const FixtureInstallation& fixture) {
    ::testing::AssertionResult updated = HasFiles(fixture, UpdatedFiles11());
    return updated ? LacksOthers(fixture, InstalledFiles10(), UpdatedFiles11()) : updated;
}
