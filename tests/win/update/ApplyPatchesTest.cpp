// Applying a patch list for real: stored files, folders and programs in an installation folder of the
// test's own, the machine's run-once key and deferred moves in the test prefix's registry, message boxes
// read and answered by a watcher.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "launcher/platform/Registry.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/flow/UpdateMessages.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/store/StoredPatchFile.h"
#include "launcher/update/trust/PublisherKey.h"
#include "patchkit/PatchFormat.h"
#include "patchkit/Sha256.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FolderLink.h"
#include "tests/support/TestSigning.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using namespace update_test;

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kSessionManagerKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The texts of a REG_MULTI_SZ value.
std::vector<std::wstring> MultiText(const std::vector<uint8_t>& bytes) {
    std::vector<std::wstring> texts;
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            texts.push_back(text);
            text.clear();
        } else {
            text += unit;
        }
    }
    return texts;
}

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && _wcsicmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

std::vector<uint8_t> FileBytes(const std::wstring& path) {
    const auto bytes = ReadFileBytes(path);
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>();
}

class ApplyPatchesTest : public InstallationTest {};

TEST_F(ApplyPatchesTest, AListOfOnlyPatchSelfEntriesDoesNothing) {
    MessageBoxWatcher watcher;
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(),
                                  ListOf({Entry(OpPatchSelf, "IVL3EP1.exe"), Entry(OpPatchSelf, "x.dll")})),
              ApplyDone);
    EXPECT_TRUE(MessageBoxes(watcher).empty());
    EXPECT_FALSE(PathExists(folder_.PathOf(L"patches")));
}

// The target gets a checked copy of the stored file; the stored file has served once the list is applied.
TEST_F(ApplyPatchesTest, CopyPlacesTheStoredFileAndCreatesTheFoldersOnTheWay) {
    Store(1, Bytes("new data"));
    const PatchList list =
        Described(ListOf({Entry(OpPatchSelf, "ignored"), Entry(OpCopy, "data.bin", "Data\\Maps\\map.bin")}));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), ApplyDone);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Data\\Maps\\map.bin")), "new data");
    EXPECT_FALSE(PathExists(StoredPath(1)));
}

TEST_F(ApplyPatchesTest, CopyReplacesAnExistingFile) {
    ASSERT_TRUE(folder_.WriteFile(L"game.dat", std::string("old")));
    Store(0, Bytes("replaced"));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpCopy, "game.dat", "game.dat")}))),
              ApplyDone);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"game.dat")), "replaced");
}

TEST_F(ApplyPatchesTest, ATargetEndingInABackslashGetsTheEntryNameAppended) {
    Store(0, Bytes("moved"));
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("copied")));
    const PatchList list =
        Described(ListOf({Entry(OpCopy, "file.bin", "Sub\\Dir\\"), Entry(OpLocalCopy, "source.txt", "Other\\")}));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), ApplyDone);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Sub\\Dir\\file.bin")), "moved");
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Other\\source.txt")), "copied");
}

// A list may only place files inside the installation; such an entry fails before anything is created,
// and the player is told which target was refused (an empty target is no target to name).
TEST_F(ApplyPatchesTest, CopyTargetsOutsideTheInstallationFail) {
    const std::string outside = ToNarrow(folder_.PathOf(L"outside.bin"));
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"data.bin", ""},
        {"data.bin", "\\Created\\outside.bin"},
        {"data.bin", "..\\outside.bin"},
        {"data.bin", "Created\\..\\..\\outside.bin"},
        {"data.bin", outside},
        {"..\\..\\outside.bin", "Created\\"},
        {"data.bin", "\\\\127.0.0.1\\share\\outside.bin"},
        {"data.bin", "Created\\CON"},
        {"data.bin", "Created\\nul.txt"},
        {"data.bin", "Created\\com1.dll"},
        {"data.bin", "Created\\game.exe:hidden"},
        {"data.bin", "Created\\game.exe::$DATA"},
    };
    const std::string stored = "stored";
    for (const auto& c : cases) {
        // An installation of its own, named by "InstallPath", whose stored file fits the entry: the entry
        // gets as far as its target.
        TempFolder installation;
        ScopedCurrentFolder inInstallation(installation.Path());
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", installation.Path()));
        TheGameConfig() = GameConfig();
        ASSERT_TRUE(installation.WriteFile(L"patches\\00000000.dat", stored));
        PatchEntry entry = Entry(OpCopy, c.name, c.target);
        entry.size = static_cast<int32_t>(stored.size());
        entry.hash = PatchFileHash(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
        MessageBoxWatcher watcher;
        EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), ListOf({entry})), ApplyFailed) << c.target;
        EXPECT_TRUE(PathExists(installation.PathOf(L"patches\\00000000.dat"))) << c.target;
        EXPECT_FALSE(PathExists(installation.PathOf(L"Created"))) << c.target;
        EXPECT_FALSE(PathExists(installation.PathOf(L"..\\outside.bin"))) << c.target;
        std::string named = c.target;
        if (!named.empty() && named.back() == '\\') named += c.name;
        const std::vector<std::wstring> expected =
            named.empty() ? std::vector<std::wstring>{}
                          : std::vector<std::wstring>{L"CopyTargetRefused [" + ToWide(named) + L"]"};
        EXPECT_EQ(BoxTexts(watcher), expected) << c.target;
    }
    EXPECT_FALSE(PathExists(folder_.PathOf(L"outside.bin")));
}

// Under a double-byte code page the byte 0x5C after a lead byte is no separator: the path is judged on the
// wide text the file calls see. Converted here with code page 932 explicitly, as a Japanese system's
// ANSI code page would convert the list's bytes.
TEST_F(ApplyPatchesTest, PathsAreJudgedAfterTheDoubleByteConversion) {
    const auto wideIn932 = [](const std::string& bytes) {
        std::wstring wide(bytes.size(), L'\0');
        const int length = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                               static_cast<int>(wide.size()));
        wide.resize(length > 0 ? length : 0);
        return wide;
    };
    const std::wstring escaping = wideIn932("\x95\\x\\\x95\\x\\..\\..\\..\\..\\Windows\\evil.dll");
    ASSERT_EQ(escaping.substr(0, 3), L"\u8868x\\") << "code page 932 is not available";
    std::wstring full;
    EXPECT_FALSE(ResolveInsideInstallation(FullFolderPath(folder_.Path()), escaping, full));
    EXPECT_TRUE(full.empty());

    const std::wstring inside = wideIn932("\x95\\x\\\x95\\x\\..\\game.exe");
    ASSERT_TRUE(ResolveInsideInstallation(FullFolderPath(folder_.Path()), inside, full));
    EXPECT_EQ(_wcsicmp(full.c_str(), folder_.PathOf(L"\u8868x\\game.exe").c_str()), 0) << full;
}

// A link below the installation could carry a write anywhere: a target or source reached through one
// fails, and so does a stored-files folder that is one.
TEST_F(ApplyPatchesTest, PathsThroughALinkFail) {
    TempFolder outside;
    ASSERT_TRUE(outside.WriteFile(L"victim.dll", std::string("theirs")));
    ASSERT_TRUE(MakeFolderLink(folder_.PathOf(L"Linked"), outside.Path())) << "no link could be made here";
    Store(0, Bytes("planted"));
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("planted")));

    // A target through the link is named to the player; a local copy's source is not a target.
    const struct {
        PatchList list;
        const wchar_t* message;
    } cases[] = {
        {Described(ListOf({Entry(OpCopy, "victim.dll", "Linked\\victim.dll")})),
         L"CopyTargetRefused [Linked\\victim.dll]"},
        {Described(ListOf({Entry(OpCopy, "victim.dll", "Linked\\")})), L"CopyTargetRefused [Linked\\victim.dll]"},
        {Described(ListOf({Entry(OpCopy, "new.dll", "Linked\\Sub\\new.dll")})),
         L"CopyTargetRefused [Linked\\Sub\\new.dll]"},
        {ListOf({Entry(OpLocalCopy, "source.txt", "Linked\\victim.dll")}), L"CopyTargetRefused [Linked\\victim.dll]"},
        {ListOf({Entry(OpLocalCopy, "Linked\\victim.dll", "copy.dll")}), nullptr},
    };
    for (const auto& c : cases) {
        const PatchList& list = c.list;
        MessageBoxWatcher watcher;
        EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), ApplyFailed)
            << list.entries[0].name << " -> " << list.entries[0].target;
        const std::vector<std::wstring> expected =
            c.message ? std::vector<std::wstring>{c.message} : std::vector<std::wstring>{};
        EXPECT_EQ(BoxTexts(watcher), expected) << list.entries[0].name << " -> " << list.entries[0].target;
    }
    EXPECT_EQ(ReadFileBytes(outside.PathOf(L"victim.dll")), "theirs");
    EXPECT_FALSE(PathExists(outside.PathOf(L"Sub")));
    EXPECT_FALSE(PathExists(folder_.PathOf(L"copy.dll")));
    EXPECT_TRUE(PathExists(StoredPath(0)));
    RemoveFolderLink(folder_.PathOf(L"Linked"));

    // The stored files' folder itself.
    TempFolder planted;
    ASSERT_TRUE(planted.WriteFile(L"00000000.dat", std::string("planted")));
    DeleteTree(folder_.PathOf(L"patches"));
    ASSERT_TRUE(MakeFolderLink(folder_.PathOf(L"patches"), planted.Path()));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpCopy, "game.dll", "game.dll")}))),
              ApplyFailed);
    EXPECT_FALSE(PathExists(folder_.PathOf(L"game.dll")));
    EXPECT_TRUE(PathExists(planted.PathOf(L"00000000.dat")));
    RemoveFolderLink(folder_.PathOf(L"patches"));
}

TEST_F(ApplyPatchesTest, LocalCopySourcesOutsideTheInstallationFail) {
    ASSERT_TRUE(folder_.WriteFile(L"inside.txt", std::string("inside")));
    const std::string absolute = ToNarrow(folder_.PathOf(L"inside.txt"));
    for (const std::string& source : {absolute, std::string("..\\inside.txt"), std::string("\\inside.txt")}) {
        EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), ListOf({Entry(OpLocalCopy, source, "copy.txt")})),
                  ApplyFailed)
            << source;
        EXPECT_FALSE(PathExists(folder_.PathOf(L"copy.txt"))) << source;
    }
}

TEST_F(ApplyPatchesTest, LocalCopyOverwritesAReadOnlyTarget) {
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("fresh")));
    ASSERT_TRUE(folder_.WriteFile(L"Copies\\dest.txt", std::string("stale")));
    ASSERT_TRUE(SetFileAttributesW(folder_.PathOf(L"Copies\\dest.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), ListOf({Entry(OpLocalCopy, "source.txt", "Copies\\dest.txt")})),
              ApplyDone);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Copies\\dest.txt")), "fresh");
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"source.txt")), "fresh");
}

TEST_F(ApplyPatchesTest, LocalCopyOfAMissingSourceFails) {
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), ListOf({Entry(OpLocalCopy, "missing.txt", "copy.txt")})),
              ApplyFailed);
    EXPECT_FALSE(PathExists(folder_.PathOf(L"copy.txt")));
}

TEST_F(ApplyPatchesTest, LocalCopySkuExchangesTheThirdAndFourthLines) {
    ASSERT_TRUE(folder_.WriteFile(L"Sku\\source.SkuDef", std::string("l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\n")));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(),
                                  ListOf({Entry(OpLocalCopySku, "Sku\\source.SkuDef", "target.SkuDef")})),
              ApplyDone);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"target.SkuDef")), "l1\r\nl2\r\nl4\r\nl3\r\nl5\r\nl6\r\n");
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Sku\\source.SkuDef")), "l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\n");
}

// Fewer than four lines cannot be exchanged: the entry fails and the target keeps what it had, here nothing.
TEST_F(ApplyPatchesTest, LocalCopySkuOfAShortFileFails) {
    ASSERT_TRUE(folder_.WriteFile(L"short.SkuDef", std::string("l1\r\nl2\r\nl3\r\n")));
    EXPECT_EQ(
        ApplyPatchesAndTell(MakeUpdateContext(), ListOf({Entry(OpLocalCopySku, "short.SkuDef", "target.SkuDef")})),
        ApplyFailed);
    EXPECT_FALSE(PathExists(folder_.PathOf(L"target.SkuDef")));
    EXPECT_FALSE(PathExists(folder_.PathOf(L"target.SkuDef.new~")));
}

// A local copy is made beside its target and moved over it in one step: a target that cannot be replaced
// (held open without delete sharing) keeps its old bytes, and nothing half-made is left beside it.
TEST_F(ApplyPatchesTest, LocalCopiesReplaceTheirTargetWholeOrNotAtAll) {
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("fresh")));
    ASSERT_TRUE(folder_.WriteFile(L"Sku\\source.SkuDef", std::string("l1\r\nl2\r\nl3\r\nl4\r\n")));
    const struct {
        PatchOp op;
        const char* source;
        const wchar_t* target;
    } cases[] = {{OpLocalCopy, "source.txt", L"dest.txt"}, {OpLocalCopySku, "Sku\\source.SkuDef", L"dest.SkuDef"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(folder_.WriteFile(c.target, std::string("old")));
        ScopedHandle held(CreateFileW(folder_.PathOf(c.target).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        ASSERT_TRUE(held);
        const std::string target(c.target, c.target + wcslen(c.target));
        EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), ListOf({Entry(c.op, c.source, target.c_str())})),
                  ApplyFailed);
        EXPECT_EQ(ReadFileBytes(folder_.PathOf(c.target)), "old");
        EXPECT_FALSE(PathExists(folder_.PathOf(c.target) + L".new~"));
    }
}

TEST_F(ApplyPatchesTest, AFailedEntryStopsTheRunAndKeepsEarlierWork) {
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("x")));
    const PatchList list =
        ListOf({Entry(OpLocalCopy, "source.txt", "first.txt"), Entry(OpLocalCopy, "missing.txt", "second.txt"),
                Entry(OpLocalCopy, "source.txt", "third.txt")});
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), ApplyFailed);
    EXPECT_TRUE(PathExists(folder_.PathOf(L"first.txt")));
    EXPECT_FALSE(PathExists(folder_.PathOf(L"third.txt")));
}

TEST_F(ApplyPatchesTest, RunStartsTheStoredProgramAndWaitsForIt) {
    ASSERT_TRUE(folder_.MakeFolder(L"patches"));
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), StoredPath(0).c_str(), FALSE)) << "recorder not built";
    MessageBoxWatcher watcher;
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpRun, "setup.exe")}))), ApplyDone);
    // Waited for: the program's line is complete when the run returns.
    const auto log = ReadFileBytes(StoredPath(0) + L".log");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("patches\\00000000.dat\"\t"), std::string::npos) << *log;
    EXPECT_EQ(log->back(), '\n');
    EXPECT_TRUE(MessageBoxes(watcher).empty());
}

// The stored file matches its entry but is no program.
TEST_F(ApplyPatchesTest, RunOfAProgramThatCannotStartSaysSo) {
    Store(0, Bytes("no program"));
    MessageBoxWatcher watcher;
    EXPECT_EQ(ApplyPatchesAndTell(
                  MakeUpdateContext(),
                  Described(ListOf({Entry(OpRun, "setup.exe"), Entry(OpLocalCopy, "strings.csf", "later.csf")}))),
              ApplyFailed);
    const auto boxes = MessageBoxes(watcher);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kErrorCaption);
    // The stored files are the installation's, named by their full path.
    EXPECT_EQ(boxes[0].text, L"RunOnceError [" + StoredPath(0) + L"]");
    EXPECT_FALSE(boxes[0].hasOwner);
    EXPECT_FALSE(PathExists(folder_.PathOf(L"later.csf")));
}

// A stored file that does not match its entry any more is not registered, and nothing is copied.
TEST_F(ApplyPatchesTest, RunRebootOfAChangedStoredFileFails) {
    Store(0, Bytes("program"));
    const PatchList list = Described(ListOf({Entry(OpRunReboot, "later.exe")}));
    Store(0, Bytes("planted"));
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), ApplyFailed);
    EXPECT_FALSE(GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch0").has_value());
    EXPECT_FALSE(PathExists(folder_.PathOf(L"patches\\deferred")));
}

// A "run_reboot" entry is registered under its index to run at the next start and asks for a restart. The
// path is quoted, so a blank in the installation's path cannot make the logon runner start a shorter
// name, and it names a private copy that no later download empties or reuses, not the stored file.
struct RunRebootCase {
    const char* name;
    const wchar_t* installation;  // below the test's folder; empty: the test's folder itself
    int index;                    // the entry's place in the list, after as many patch_self entries
};

class RunRebootRegistration : public InstallationTest, public ::testing::WithParamInterface<RunRebootCase> {};

TEST_P(RunRebootRegistration, NamesAQuotedPrivateCopyAndAsksForARestart) {
    const RunRebootCase& c = GetParam();
    std::wstring installation = folder_.Path();
    std::optional<ScopedCurrentFolder> inInstallation;
    if (*c.installation) {
        installation = folder_.PathOf(c.installation);
        ASSERT_TRUE(folder_.MakeFolder(c.installation));
        inInstallation.emplace(installation);
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", installation));
        TheGameConfig() = GameConfig();
    }
    wchar_t stored[32] = {};
    swprintf(stored, 32, L"patches\\%08d.dat", c.index);
    ASSERT_TRUE(WriteBytes(installation + L"\\" + stored, std::string("program")));
    std::vector<PatchEntry> entries(c.index, Entry(OpPatchSelf, "launcher"));
    entries.push_back(Entry(OpRunReboot, "later.exe"));
    entries.back().size = 7;
    entries.back().hash = PatchFileHash(reinterpret_cast<const uint8_t*>("program"), 7);

    const ApplyResult result = ApplyPatchesAndTell(MakeUpdateContext(), ListOf(entries));
    const std::wstring valueName = L"EXEPatch" + std::to_wstring(c.index);
    const auto value = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, valueName);
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, valueName);
    EXPECT_EQ(result, ApplyDoneRestartNeeded);
    ASSERT_TRUE(value.has_value());
    const std::wstring prefix = L"\"" + installation + L"\\patches\\deferred\\";
    EXPECT_EQ(_wcsnicmp(value->c_str(), prefix.c_str(), prefix.size()), 0) << *value;
    EXPECT_TRUE(EndsWithIgnoringCase(*value, L"-" + std::wstring(stored + 8) + L"\"")) << *value;
    const std::wstring copy = value->substr(1, value->size() - 2);
    EXPECT_EQ(ReadFileBytes(copy), "program");  // it runs from there at the next start
}

INSTANTIATE_TEST_SUITE_P(Entries, RunRebootRegistration,
                         ::testing::Values(RunRebootCase{"FourthEntry", L"", 3},
                                           RunRebootCase{"InAPathWithBlanks", L"Program Files\\Ironvale Emberfall", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The running program's file cannot be replaced now: the move waits for the next start, which replaces
// the old file, and the run asks for a restart.
TEST_F(ApplyPatchesTest, CopyOntoARunningProgramIsDeferredToTheNextStart) {
    ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), folder_.PathOf(L"running.exe").c_str(), FALSE));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    std::wstring commandLine = L"\"" + folder_.PathOf(L"running.exe") + L"\"";
    ASSERT_TRUE(CreateProcessW(folder_.PathOf(L"running.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &child));
    // The deferred moves the prefix has registered, put back as they were after the test.
    const auto before = GetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
    Store(0, Bytes("next version"));

    const ApplyResult result =
        ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpCopy, "running.exe", "running.exe")})));
    const auto after = GetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
    if (before)
        SetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames, *before);
    else
        DeleteRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    EXPECT_EQ(result, ApplyDoneRestartNeeded);
    EXPECT_FALSE(PathExists(StoredPath(0))) << "the move needs its private copy, not the stored file";
    ASSERT_TRUE(after.has_value());
    const std::vector<std::wstring> texts = MultiText(after->bytes);
    bool registered = false;
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        // The move's source is a private copy that no later download empties or reuses.
        if (texts[i].find(L"\\patches\\deferred\\") != std::wstring::npos &&
            EndsWithIgnoringCase(texts[i], L"-00000000.dat") && EndsWithIgnoringCase(texts[i + 1], L"running.exe")) {
            registered = true;
            EXPECT_EQ(texts[i + 1].substr(0, 1), L"!") << "the move replaces the old file";
            EXPECT_EQ(texts[i].substr(0, 4), L"\\??\\");
            EXPECT_EQ(ReadFileBytes(texts[i].substr(4)), "next version") << "the copy the move needs is gone";
        }
    }
    EXPECT_TRUE(registered);
}

// A patch entry whose library cannot be used: the run stops with one error box that says why.
struct UnusableLibraryCase {
    const char* name;
    void (*arrange)(const TempFolder& installation);
    const wchar_t* message;
};

class UnusableLibrary : public InstallationTest, public ::testing::WithParamInterface<UnusableLibraryCase> {};

TEST_P(UnusableLibrary, IsReported) {
    const UnusableLibraryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.arrange(folder_));
    Store(0, Bytes("patch"));
    MessageBoxWatcher watcher;
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpPatch, "update.patch")}))),
              ApplyFailed);
    const auto boxes = MessageBoxes(watcher);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kErrorCaption);
    EXPECT_EQ(boxes[0].text, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, UnusableLibrary,
    ::testing::Values(UnusableLibraryCase{"Missing", [](const TempFolder&) {}, L"MissingFile [patchw32.dll]"},
                      UnusableLibraryCase{"WithoutTheEntryPoint",
                                          [](const TempFolder& installation) {
                                              ASSERT_TRUE(CopyFileW((SystemFolder() + L"\\version.dll").c_str(),
                                                                    installation.PathOf(L"patchw32.dll").c_str(),
                                                                    FALSE));
                                          },
                                          L"BadLibrary"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without "InstallPath" there is no installation to find the stored files, the library or the targets in:
// nothing is applied, whatever folder is current.
TEST_F(ApplyPatchesTest, WithoutAnInstallPathNothingIsApplied) {
    ASSERT_TRUE(CopyFileW(PatchLibraryPath().c_str(), folder_.PathOf(L"patchw32.dll").c_str(), FALSE));
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("x")));
    Store(0, Bytes("patch"));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", L""));
    TheGameConfig() = GameConfig();
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpLocalCopy, "source.txt", "copied.txt"),
                                                                         Entry(OpPatch, "a.ivp")}))),
              ApplyFailed);
    EXPECT_FALSE(PathExists(folder_.PathOf(L"copied.txt")));
}

// Each patch loads the library again from the installation, so one removed in between is missed.
TEST_F(ApplyPatchesTest, ALibraryRemovedBetweenTwoPatchesFailsTheSecond) {
    ASSERT_TRUE(CopyFileW(PatchLibraryPath().c_str(), folder_.PathOf(L"patchw32.dll").c_str(), FALSE))
        << "patchw32.dll not built";
    ASSERT_TRUE(folder_.WriteFile(L"a.txt", std::string("one")));
    Store(0, BuildPatch({{"a.txt", Bytes("one")}}, {{"a.txt", Bytes("two")}}));
    MessageBoxWatcher watcher;
    ApplyReport report;
    EXPECT_TRUE(ApplyBinaryPatch(MakeUpdateContext(), nullptr, nullptr, "patches\\00000000.dat", report));
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"a.txt")), "two");
    ASSERT_TRUE(DeleteFileW(folder_.PathOf(L"patchw32.dll").c_str()));
    EXPECT_FALSE(ApplyBinaryPatch(MakeUpdateContext(), nullptr, nullptr, "patches\\00000000.dat", report));
    ShowApplyReport(report);
    const auto boxes = MessageBoxes(watcher);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"MissingFile [patchw32.dll]");
}

TEST_F(ApplyPatchesTest, PatchEntriesChangeTheInstallationThroughTheLibrary) {
    ASSERT_TRUE(CopyFileW(PatchLibraryPath().c_str(), folder_.PathOf(L"patchw32.dll").c_str(), FALSE));
    const std::string oldText(20000, 'a');
    std::string newText = oldText;
    newText.replace(5000, 10, "0123456789");
    ASSERT_TRUE(folder_.WriteFile(L"Data\\big.txt", oldText));
    ASSERT_TRUE(folder_.WriteFile(L"gone.txt", std::string("bye")));
    Store(0, BuildPatch({{"Data\\big.txt", Bytes(oldText)}, {"gone.txt", Bytes("bye")}},
                        {{"Data\\big.txt", Bytes(newText)}, {"added\\new.txt", Bytes("hello")}}));
    Store(1, BuildPatch({{"added\\new.txt", Bytes("hello")}}, {{"added\\new.txt", Bytes("hello again")}}));
    MessageBoxWatcher watcher;
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(),
                                  Described(ListOf({Entry(OpPatch, "first.patch"), Entry(OpPatch, "second.patch")}))),
              ApplyDone);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Data\\big.txt")), newText);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"added\\new.txt")), "hello again");
    EXPECT_FALSE(PathExists(folder_.PathOf(L"gone.txt")));
    EXPECT_TRUE(MessageBoxes(watcher).empty());
}

// The library's own reason reaches the player through the callback, as the advice that goes with it.
TEST_F(ApplyPatchesTest, APatchThatDoesNotFitShowsTheLibrarysError) {
    ASSERT_TRUE(CopyFileW(PatchLibraryPath().c_str(), folder_.PathOf(L"patchw32.dll").c_str(), FALSE));
    ASSERT_TRUE(folder_.WriteFile(L"a.txt", std::string("not what the patch expects")));
    Store(0, BuildPatch({{"a.txt", Bytes("one")}}, {{"a.txt", Bytes("two")}}));
    MessageBoxWatcher watcher;
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpPatch, "update.patch")}))),
              ApplyFailed);
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"a.txt")), "not what the patch expects");
    const auto boxes = MessageBoxes(watcher);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kWindowCaption);
    EXPECT_EQ(boxes[0].text, L"OldFileDiffers [a.txt]");
}

}  // namespace

namespace {

// With the publisher's key, a stored program is run only when it is still exactly what the signed list
// describes and its signature (left beside it by the download) holds. One row per way the file on disk
// can differ; the first row is the genuine file.
TEST_F(ApplyPatchesTest, AStoredFileIsCheckedRightBeforeItIsUsed) {
    TestSigningKey key;
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.WritePublicKey(folder_.PathOf(L"publisher.key")));
    const std::vector<uint8_t> genuine = FileBytes(RecorderPath());
    ASSERT_FALSE(genuine.empty()) << "recorder not built";
    std::vector<uint8_t> other = genuine;
    other.push_back('x');
    enum class Change { None, OtherBytes, NoSignature, SignatureOfOtherBytes, ListNamesOtherSha256, Missing };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {{"genuine", Change::None},
                          {"other bytes", Change::OtherBytes},
                          {"no signature", Change::NoSignature},
                          {"signature of other bytes", Change::SignatureOfOtherBytes},
                          {"the list names another SHA-256", Change::ListNamesOtherSha256},
                          {"missing", Change::Missing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteTree(folder_.PathOf(L"patches"));
        Store(0, c.change == Change::OtherBytes ? other : genuine);
        if (c.change != Change::NoSignature) {
            const std::vector<uint8_t> signature =
                key.Sign(c.change == Change::SignatureOfOtherBytes ? other : genuine);
            ASSERT_TRUE(folder_.WriteFile(L"patches\\00000000.dat.sig", signature));
        }
        if (c.change == Change::Missing) {
            ASSERT_TRUE(DeleteFileW(StoredPath(0).c_str()));
        }
        PatchList list = ListOf({Entry(OpRun, "setup.exe")});
        list.entries[0].size = static_cast<int32_t>(genuine.size());
        list.entries[0].hash = PatchFileHash(genuine.data(), genuine.size());
        const auto& named = c.change == Change::ListNamesOtherSha256 ? other : genuine;
        list.entries[0].sha256 = Sha256Hex(named.data(), named.size());

        MessageBoxWatcher watcher;
        const bool fits = c.change == Change::None;
        EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), fits ? 0 : 2);
        EXPECT_EQ(PathExists(StoredPath(0) + L".log"), fits) << "the stored program ran";
        EXPECT_TRUE(MessageBoxes(watcher).empty());
    }
}

// While a stored file is held for use, others can read it (as the patch library and the system's program
// loader do) but cannot write to it, delete it or move it away; once it is closed they can.
TEST_F(ApplyPatchesTest, AStoredFileInUseCannotBeChangedOrReplaced) {
    const std::vector<uint8_t> bytes = {'p', 'a', 't', 'c', 'h'};
    Store(0, bytes);
    PatchEntry entry = Entry(OpPatch, "update.ivp");
    entry.size = static_cast<int32_t>(bytes.size());
    entry.hash = PatchFileHash(bytes.data(), bytes.size());
    PublisherKey noKey;
    StoredPatchFile file;
    ASSERT_TRUE(file.OpenChecked(StoredPath(0), entry, noKey));

    const std::wstring path = StoredPath(0);
    const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, everyone, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileExW(path.c_str(), folder_.PathOf(L"moved.dat").c_str(), 0));
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

    file.Close();
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

}  // namespace

// Failures are failures: only a target in use waits for the next start. A read-only target, a folder in
// the way or a link at the target fails the run, with no restart offer and no move left for the next
// start, and the target stays as it was.
namespace {

struct FailedMoveCase {
    const char* name;
    void (*arrange)(const TempFolder& installation);
    const wchar_t* kept;     // still holds "old" afterwards
    const wchar_t* message;  // what the player is told before the run's own failure; null for nothing
};

void ReadOnlyTarget(const TempFolder& installation) {
    ASSERT_TRUE(installation.WriteFile(L"target.txt", std::string("old")));
    ASSERT_TRUE(SetFileAttributesW(installation.PathOf(L"target.txt").c_str(), FILE_ATTRIBUTE_READONLY));
}
void FolderInTheWay(const TempFolder& installation) {
    ASSERT_TRUE(installation.MakeFolder(L"target.txt"));
    ASSERT_TRUE(installation.WriteFile(L"target.txt\\inside.txt", std::string("old")));
}
void LinkAtTheTarget(const TempFolder& installation) {
    ASSERT_TRUE(installation.MakeFolder(L"elsewhere"));
    ASSERT_TRUE(installation.WriteFile(L"elsewhere\\inside.txt", std::string("old")));
    if (!MakeFolderLink(installation.PathOf(L"target.txt"), installation.PathOf(L"elsewhere")))
        GTEST_SKIP() << "no link could be made here";
}

class FailedMove : public InstallationTest, public ::testing::WithParamInterface<FailedMoveCase> {};

}  // namespace

TEST_P(FailedMove, FailsTheRunWithoutARestartOffer) {
    GetParam().arrange(folder_);
    if (IsSkipped() || HasFatalFailure()) return;
    const auto before = GetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
    Store(0, Bytes("new"));
    PatchList list = Described(ListOf({Entry(OpCopy, "target.txt", "target.txt")}));
    list.verified = true;
    list.claims.hasSequence = true;
    list.claims.sequence = 7;

    MessageBoxWatcher watcher;
    const ApplyResult result = ApplyPatchesAndTell(MakeUpdateContext(), list);
    const auto after = GetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
    if (PathExists(folder_.PathOf(L"elsewhere"))) RemoveFolderLink(folder_.PathOf(L"target.txt"));
    EXPECT_EQ(result, ApplyFailed);
    const wchar_t* message = GetParam().message;
    EXPECT_EQ(BoxTexts(watcher), message ? std::vector<std::wstring>{message} : std::vector<std::wstring>{});
    EXPECT_EQ(before.has_value(), after.has_value());
    if (before && after) {
        EXPECT_EQ(before->bytes, after->bytes) << "a move was left for the next start";
    }
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(GetParam().kept)), "old");
    // Nothing was applied: the floor for later lists stays.
    RegKey key;
    uint32_t sequence = 0;
    if (OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key)) ReadRegNumber(key.get(), L"UpdateSequence", sequence);
    EXPECT_EQ(sequence, 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, FailedMove,
                         ::testing::Values(FailedMoveCase{"ReadOnlyTarget", ReadOnlyTarget, L"target.txt", nullptr},
                                           FailedMoveCase{"FolderInTheWay", FolderInTheWay, L"target.txt\\inside.txt",
                                                          nullptr},
                                           FailedMoveCase{"LinkAtTheTarget", LinkAtTheTarget, L"elsewhere\\inside.txt",
                                                          L"CopyTargetRefused [target.txt]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A verified list applied in part raises the floor to its sequence number: no older list may be applied
// over the part that was done.
TEST_F(ApplyPatchesTest, AListAppliedInPartRaisesTheSequenceFloor) {
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("x")));
    PatchList list =
        ListOf({Entry(OpLocalCopy, "source.txt", "first.txt"), Entry(OpLocalCopy, "missing.txt", "b.txt")});
    list.verified = true;
    list.claims.hasSequence = true;
    list.claims.sequence = 9;
    EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), list), ApplyFailed);
    RegKey key;
    uint32_t sequence = 0;
    ASSERT_TRUE(OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key));
    EXPECT_TRUE(ReadRegNumber(key.get(), L"UpdateSequence", sequence));
    EXPECT_EQ(sequence, 9u);
}

// A program of a verified list decides by its exit code: 0 is done, the installers' "restart required"
// codes are done with the restart offer, anything else fails the run before the next entry. An unsigned
// list's programs are waited for, their codes only written to the diagnostic log.
TEST_F(ApplyPatchesTest, RunDecidesByTheProgramsExitCodeForVerifiedListsOnly) {
    const struct {
        const wchar_t* exitCode;
        bool verified;
        ApplyResult result;
    } cases[] = {
        {L"0", true, ApplyDone},
        {L"3010", true, ApplyDoneRestartNeeded},
        {L"1641", true, ApplyDoneRestartNeeded},
        {L"1", true, ApplyFailed},
        {L"1603", true, ApplyFailed},
        {L"1638", true, ApplyFailed},
        {L"0", false, ApplyDone},
        {L"1", false, ApplyDone},
        {L"1638", false, ApplyDone},
        {L"3010", false, ApplyDone},
    };
    ASSERT_TRUE(folder_.MakeFolder(L"patches"));
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("x")));
    for (const auto& c : cases) {
        SCOPED_TRACE(ToNarrow(c.exitCode) + (c.verified ? " verified" : " unsigned"));
        ASSERT_TRUE(CopyFileW(RecorderPath().c_str(), StoredPath(0).c_str(), FALSE)) << "recorder not built";
        DeleteFileW(folder_.PathOf(L"after.txt").c_str());
        PatchList list = Described(ListOf({Entry(OpRun, "setup.exe"), Entry(OpLocalCopy, "source.txt", "after.txt")}));
        list.verified = c.verified;
        SetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", c.exitCode);
        const ApplyResult result = ApplyPatchesAndTell(MakeUpdateContext(), list);
        SetEnvironmentVariableW(L"IVL3_RECORDER_EXIT_CODE", nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(PathExists(folder_.PathOf(L"after.txt")), c.result != ApplyFailed);
    }
}

// Two updates registered before the restart: the second takes a name of its own and both programs run at
// the next start.
TEST_F(ApplyPatchesTest, TwoRegistrationsBeforeARestartKeepBoth) {
    const std::wstring names[] = {L"EXEPatch0", L"EXEPatch0-2"};
    for (const std::wstring& name : names) DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, name);
    std::vector<std::wstring> registered;
    for (const char* program : {"first program", "second program"}) {
        Store(0, Bytes(program));
        EXPECT_EQ(ApplyPatchesAndTell(MakeUpdateContext(), Described(ListOf({Entry(OpRunReboot, "later.exe")}))),
                  ApplyDoneRestartNeeded);
    }
    for (const std::wstring& name : names) {
        const auto value = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, name);
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, name);
        ASSERT_TRUE(value.has_value()) << ToNarrow(name);
        registered.push_back(value->substr(1, value->size() - 2));
    }
    EXPECT_EQ(ReadFileBytes(registered[0]), "first program");
    EXPECT_EQ(ReadFileBytes(registered[1]), "second program");
}

// Once a list is applied in full its stored files and their signatures have served and are removed, also
// when a restart is still to come: the work left for the restart uses its private copies, which stay.
// A failed run keeps them for the next try. Files of the folder that are no entry's are never touched.
namespace {

enum class StoredOutcome { Applied, AppliedRestartNeeded, Failed };

struct StoredFilesCase {
    const char* name;
    StoredOutcome outcome;
};

class StoredFilesAfterTheRun : public InstallationTest, public ::testing::WithParamInterface<StoredFilesCase> {};

TEST_P(StoredFilesAfterTheRun, GoOnlyWhenTheListWasApplied) {
    const StoredFilesCase& c = GetParam();
    TestSigningKey key;
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.WritePublicKey(folder_.PathOf(L"publisher.key")));
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("local")));
    const std::vector<uint8_t> data = Bytes("new data");
    const std::vector<uint8_t> program = Bytes("a program for the next start");
    std::vector<PatchEntry> entries = {Entry(OpCopy, "data.bin", "Data\\data.bin"),
                                       Entry(OpLocalCopy, "source.txt", "copy.txt")};
    Store(0, data);
    if (c.outcome == StoredOutcome::AppliedRestartNeeded) {
        entries.push_back(Entry(OpRunReboot, "later.exe"));
        Store(2, program);
    }
    if (c.outcome == StoredOutcome::Failed) entries.push_back(Entry(OpLocalCopy, "missing.txt", "never.txt"));
    PatchList list = Described(ListOf(entries));
    for (size_t i = 0; i < list.Count(); ++i) {
        const auto bytes = ReadFileBytes(StoredPath(static_cast<int>(i)));
        if (!bytes) continue;
        const std::vector<uint8_t> stored(bytes->begin(), bytes->end());
        list.entries[i].sha256 = Sha256Hex(stored.data(), stored.size());
        ASSERT_TRUE(WriteBytes(StoredPath(static_cast<int>(i)) + L".sig", key.Sign(stored)));
    }
    // Not the list's: a partial download and a stored file of an entry this list does not have.
    ASSERT_TRUE(WriteBytes(StoredPath(7), std::string("another list's")));
    ASSERT_TRUE(WriteBytes(StoredPath(1) + L".part", std::string("partial")));

    MessageBoxWatcher watcher;
    const ApplyResult result = ApplyPatchesAndTell(MakeUpdateContext(), list);
    const auto registered = GetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch2");
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, L"EXEPatch2");
    const ApplyResult expected = c.outcome == StoredOutcome::Applied                ? ApplyDone
                                 : c.outcome == StoredOutcome::AppliedRestartNeeded ? ApplyDoneRestartNeeded
                                                                                    : ApplyFailed;
    ASSERT_EQ(result, expected);
    const bool kept = c.outcome == StoredOutcome::Failed;
    for (size_t i = 0; i < list.Count(); ++i) {
        if (list.entries[i].op == OpLocalCopy) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(PathExists(StoredPath(static_cast<int>(i))), kept);
        EXPECT_EQ(PathExists(StoredPath(static_cast<int>(i)) + L".sig"), kept);
    }
    EXPECT_TRUE(PathExists(StoredPath(7)));
    EXPECT_TRUE(PathExists(StoredPath(1) + L".part"));
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Data\\data.bin")), "new data");
    if (c.outcome == StoredOutcome::AppliedRestartNeeded) {
        ASSERT_TRUE(registered.has_value());
        EXPECT_EQ(ReadFileBytes(registered->substr(1, registered->size() - 2)),
                  std::string(program.begin(), program.end()))
            << "the program registered for the next start is gone";
    }
    EXPECT_TRUE(MessageBoxes(watcher).empty());
}

INSTANTIATE_TEST_SUITE_P(Runs, StoredFilesAfterTheRun,
                         ::testing::Values(StoredFilesCase{"Applied", StoredOutcome::Applied},
                                           StoredFilesCase{"AppliedRestartNeeded", StoredOutcome::AppliedRestartNeeded},
                                           StoredFilesCase{"Failed", StoredOutcome::Failed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
