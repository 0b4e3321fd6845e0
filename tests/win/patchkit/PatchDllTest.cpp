// patchw32.dll as the launcher uses it: loaded with LoadLibrary from the build tree, its "RTPatchApply32@12"
// called on real folders with patches written by our own builder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/PatchLibraryInterface.h"
#include "launcher/launch/CProcess.h"
#include "patchkit/FolderPatcher.h"
#include "patchkit/PatchFormat.h"
#include "tests/support/BuildTree.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Callback = PatchLibraryCallback;
using ApplyFunction = PatchLibraryEntryPoint;

// What the library told the callback during one call.
struct Event {
    unsigned long id;
    unsigned long value;  // ids 5 and 6
};
std::vector<Event> g_events;
std::vector<std::string> g_errors;
int g_stopAtFile = -1;  // answer null to the id 8 of that file
std::wstring g_startedMarker;
std::wstring g_spoiledAtFirstDone;  // written over when the first file is done, as if something else did

char g_empty[] = "";
char g_ansi[] = "ANSI";

void* __stdcall RecordingCallback(unsigned long id, void* argument) {
    Event event{id, 0};
    if ((id == 5 || id == 6) && argument) event.value = *static_cast<unsigned long*>(argument);
    if (id == 4 && argument) g_errors.push_back(static_cast<const char*>(argument));
    g_events.push_back(event);
    if (id == 8 && !g_spoiledAtFirstDone.empty() &&
        std::count_if(g_events.begin(), g_events.end(), [](const Event& e) { return e.id == 8; }) == 1) {
        HANDLE file = CreateFileW(g_spoiledAtFirstDone.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "spoiled", 7, &written, nullptr);
        CloseHandle(file);
    }
    if (id == 6 && !g_startedMarker.empty())
        CloseHandle(CreateFileW(g_startedMarker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (id == 8 && g_stopAtFile >= 0 &&
        std::count_if(g_events.begin(), g_events.end(), [](const Event& e) { return e.id == 8; }) > g_stopAtFile)
        return nullptr;
    return id == 12 ? g_ansi : g_empty;
}

// The library of this build tree: <build>/tests/win/win_patchkit_tests.exe -> <build>/patchkit/patchw32.dll,
// or its build for the kill tests, which can stop itself in the middle of a commit.
class PatchLibrary {
public:
    explicit PatchLibrary(const wchar_t* name = L"patchw32.dll")
        : module_(LoadLibraryW(BuildPath(std::wstring(L"patchkit\\") + name).c_str())) {
        if (module_) {
            FARPROC entry = GetProcAddress(module_, "RTPatchApply32@12");
            apply_ = reinterpret_cast<ApplyFunction>(reinterpret_cast<void*>(entry));
        }
    }
    ~PatchLibrary() {
        if (module_) FreeLibrary(module_);
    }
    PatchLibrary(const PatchLibrary&) = delete;
    PatchLibrary& operator=(const PatchLibrary&) = delete;

    bool Loaded() const { return apply_ != nullptr; }
    int Apply(const std::string& command) {
        g_events.clear();
        g_errors.clear();
        return apply_(command.c_str(), RecordingCallback, 1);
    }

private:
    HMODULE module_;
    ApplyFunction apply_ = nullptr;
};

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes RandomBytes(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

Bytes Edited(std::mt19937& random, Bytes bytes, int edits) {
    for (int i = 0; i < edits; ++i) {
        const size_t at = random() % bytes.size();
        bytes.insert(bytes.begin() + at, uint8_t(random()));
        bytes[(at * 7) % bytes.size()] ^= 0x55;
    }
    return bytes;
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

void WriteTree(const TempFolder& folder, const std::wstring& below, const std::vector<TreeFile>& tree) {
    for (const TreeFile& file : tree)
        ASSERT_TRUE(folder.WriteFile(below + L"\\" + Wide(file.path), file.bytes)) << file.path;
}

// Every file below `root` with its bytes, paths relative and sorted.
void ListTree(const std::wstring& root, const std::wstring& relative, std::vector<TreeFile>& files) {
    WIN32_FIND_DATAW found;
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListTree(root, path, files);
        } else {
            const std::string bytes = ReadFileBytes(root + L"\\" + path).value_or("<unreadable>");
            files.push_back(TreeFile{Narrow(path), Bytes(bytes.begin(), bytes.end())});
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

std::vector<TreeFile> Sorted(std::vector<TreeFile> tree) {
    std::sort(tree.begin(), tree.end(), [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    return tree;
}

std::vector<TreeFile> TreeAt(const std::wstring& root) {
    std::vector<TreeFile> files;
    ListTree(root, L"", files);
    return Sorted(files);
}

struct Trees {
    std::vector<TreeFile> oldTree;
    std::vector<TreeFile> newTree;
};

Trees SampleTrees() {
    std::mt19937 random(21);
    const Bytes program = RandomBytes(random, 300000);
    return Trees{
        {{"game.exe", program},
         {"Data\\gone.txt", ToBytes("this file goes away")},
         {"Data\\maps\\one.map", ToBytes("map one, first edition, with enough text to match")},
         {"readme.txt", ToBytes("unchanged")}},
        {{"game.exe", Edited(random, program, 20)},
         {"Data\\maps\\one.map", ToBytes("map one, second edition, with enough text to match")},
         {"Data\\new\\two.map", ToBytes("a map in a folder that did not exist")},
         {"readme.txt", ToBytes("unchanged")}},
    };
}

class PatchDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Loaded()) << "patchw32.dll not found beside the build tree";
        ASSERT_FALSE(folder_.Path().empty());
    }

    // Writes the patch from old to new and the old tree as the installation.
    void Prepare(const Trees& trees) {
        const Bytes patch = BuildPatch(trees.oldTree, trees.newTree);
        ASSERT_FALSE(patch.empty());
        ASSERT_TRUE(folder_.WriteFile(L"update.ivp", patch));
        WriteTree(folder_, L"game", trees.oldTree);
    }
    std::wstring Installation() const { return folder_.PathOf(L"game"); }
    std::string Command() const {
        return "\"" + Narrow(folder_.PathOf(L"update.ivp")) + "\" " + Narrow(Installation());
    }

    PatchLibrary library_;
    TempFolder folder_;
};

// The calls seen for each file: 5 from 0 to 32768 without going back, then 8.
void ExpectFileProgress(const std::vector<Event>& events, unsigned long files) {
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].id, 12u);
    EXPECT_EQ(events[1].id, 6u);
    EXPECT_EQ(events[1].value, files);
    unsigned long done = 0;
    std::vector<unsigned long> values;
    for (size_t i = 2; i < events.size(); ++i) {
        if (events[i].id == 5) {
            values.push_back(events[i].value);
            continue;
        }
        ASSERT_EQ(events[i].id, 8u) << i;
        ASSERT_GE(values.size(), 2u) << "file " << done;
        EXPECT_EQ(values.front(), 0u) << "file " << done;
        EXPECT_EQ(values.back(), 32768u) << "file " << done;
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "file " << done;
        EXPECT_LE(values.size(), 40u) << "file " << done;  // a few dozen calls, not one per byte
        values.clear();
        ++done;
    }
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(done, files);
}

// Each side finds the other by name: the launcher looks the entry point up by its 32-bit standard-call
// name, in the 64-bit build as well, and the library calls back the launcher's PatchCallBack (ordinal 1).
TEST(PatchDllExports, EntryPointAndCallBackCarryTheNamesEachSideLooksUp) {
    HMODULE library = LoadLibraryW(BuildPath(L"patchkit\\patchw32.dll").c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetProcAddress(library, "RTPatchApply32@12"), nullptr);
    EXPECT_EQ(GetProcAddress(library, "RTPatchApply32"), nullptr) << "exported under one name only";
    FreeLibrary(library);

    HMODULE launcher =
        LoadLibraryExW(BuildPath(L"launcher\\IVL3EP1.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(launcher, nullptr);
    const FARPROC callBack = GetProcAddress(launcher, "PatchCallBack");
    EXPECT_NE(callBack, nullptr);
    EXPECT_EQ(GetProcAddress(launcher, MAKEINTRESOURCEA(1)), callBack);
    FreeLibrary(launcher);
}

TEST_F(PatchDll, PatchesAddsAndDeletesInTheCurrentFolder) {
    const Trees trees = SampleTrees();
    Prepare(trees);
    ScopedCurrentFolder current(Installation());
    EXPECT_EQ(library_.Apply("\"" + Narrow(folder_.PathOf(L"update.ivp")) + "\" ."), 0);
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));
    ExpectFileProgress(g_events, 4);  // game.exe, gone.txt, one.map, two.map; readme.txt is unchanged
}

// Folders of the old tree that its deleted files leave empty go with them; a folder that still holds
// something (the player's file) and a folder of the player's own stay.
TEST_F(PatchDll, FoldersTheDeletedFilesLeaveEmptyAreRemoved) {
    const Trees trees{{{"Data\\Maps\\Old\\a.map", ToBytes("a")},
                       {"Data\\Maps\\b.map", ToBytes("b")},
                       {"Data\\Keep\\c.txt", ToBytes("c")},
                       {"game.dat", ToBytes("1.1")}},
                      {{"game.dat", ToBytes("1.2")}}};
    Prepare(trees);
    ASSERT_TRUE(folder_.WriteFile(L"game\\Data\\Keep\\player.sav", ToBytes("mine")));
    ASSERT_TRUE(CreateDirectoryW(folder_.PathOf(L"game\\Mods").c_str(), nullptr));
    ASSERT_EQ(library_.Apply(Command()), 0) << (g_errors.empty() ? "" : g_errors.front());
    struct Case {
        const wchar_t* path;
        bool exists;
    };
    const Case cases[] = {{L"game\\Data\\Maps\\Old", false},
                          {L"game\\Data\\Maps", false},
                          {L"game\\Data\\Keep\\player.sav", true},
                          {L"game\\Mods", true},
                          {L"game\\game.dat", true}};
    for (const Case& c : cases)
        EXPECT_EQ(GetFileAttributesW(folder_.PathOf(c.path).c_str()) != INVALID_FILE_ATTRIBUTES, c.exists)
            << Narrow(c.path);
}

TEST_F(PatchDll, ProgressOfALargeFileComesInSteps) {
    std::mt19937 random(4);
    const Bytes large = RandomBytes(random, 6 << 20);
    Prepare(Trees{{{"big.dat", large}}, {{"big.dat", Edited(random, large, 50)}}});
    EXPECT_EQ(library_.Apply(Command()), 0);
    ExpectFileProgress(g_events, 1);
    const auto steps = std::count_if(g_events.begin(), g_events.end(), [](const Event& e) { return e.id == 5; });
    EXPECT_GE(steps, 20);
}

// A file a few times larger than the library's window: it starts with the far end of its old file, then
// the old start follows, and bytes of its own come again more than a window later. Built through the window
// (copies from far back read the new file where it is written), it comes out whole.
TEST_F(PatchDll, FileLargerThanTheApplyWindowIsPatched) {
    std::mt19937 random(42);
    const Bytes old = RandomBytes(random, 3 * kApplyWindow + 4321);
    const Bytes fresh = RandomBytes(random, 300000);
    Bytes made(old.end() - kApplyWindow, old.end());
    const Bytes head = Edited(random, Bytes(old.begin(), old.begin() + 2 * kApplyWindow), 40);
    for (const Bytes* part : {&fresh, &head, &fresh}) made.insert(made.end(), part->begin(), part->end());
    ASSERT_GT(made.size(), 3 * kApplyWindow);
    const Trees trees{{{"Data\\big.dat", old}}, {{"Data\\big.dat", made}}};
    Prepare(trees);
    // The fresh bytes are in the patch once: the second time they are a copy from the output.
    EXPECT_LT(ReadFileBytes(folder_.PathOf(L"update.ivp")).value().size(), fresh.size() + 20000);
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    ExpectFileProgress(g_events, 1);
    EXPECT_TRUE(TreeAt(Installation()) == Sorted(trees.newTree));
}

TEST_F(PatchDll, WrongOldFileChangesNothing) {
    Trees trees = SampleTrees();
    Prepare(trees);
    // The installation's map is not the one the patch was made from; game.exe, checked before it, is.
    ASSERT_TRUE(folder_.WriteFile(L"game\\Data\\maps\\one.map", ToBytes("a modded map")));
    const std::vector<TreeFile> before = TreeAt(Installation());
    EXPECT_NE(library_.Apply(Command()), 0);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "Data\\maps\\one.map: old file differs");
    EXPECT_EQ(TreeAt(Installation()), before);
    EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(), [](const Event& e) { return e.id == 8; }), 0);
}

TEST_F(PatchDll, ReadOnlyTargetIsPatched) {
    const Trees trees = SampleTrees();
    Prepare(trees);
    const std::wstring program = Installation() + L"\\game.exe";
    ASSERT_TRUE(SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty());
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));
}

// A file that cannot be moved while the new files go in (here: open without sharing deletes, as a running
// program or a virus scanner may hold it) fails the whole patch: the files set aside before it come back.
TEST_F(PatchDll, TargetThatCannotBeMovedLeavesTheOldTree) {
    const Trees trees = SampleTrees();
    Prepare(trees);
    const std::vector<TreeFile> before = TreeAt(Installation());
    // Records go in path order: the deleted file first, the map in the middle, the program last.
    for (const std::string held : {"Data\\gone.txt", "Data\\maps\\one.map", "game.exe"}) {
        const std::wstring path = Installation() + L"\\" + Wide(held);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << held;
        const int status = library_.Apply(Command());
        CloseHandle(file);
        EXPECT_EQ(status, kPatchWriteFailed) << held;
        ASSERT_EQ(g_errors.size(), 1u) << held;
        EXPECT_EQ(g_errors[0].rfind(held + ": file cannot be set aside (error ", 0), 0u) << g_errors[0];
        EXPECT_EQ(TreeAt(Installation()), before) << held;  // no "~" file either
        EXPECT_EQ(GetFileAttributesW((Installation() + L"\\Data\\new").c_str()), INVALID_FILE_ATTRIBUTES) << held;
    }
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));
}

TEST_F(PatchDll, RunningAgainOnAPatchedOrHalfPatchedTreeSucceeds) {
    const Trees trees = SampleTrees();
    Prepare(trees);
    ASSERT_EQ(library_.Apply(Command()), 0);
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty());
    ExpectFileProgress(g_events, 4);
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));

    // As an interrupted run leaves it: the map new, the rest old, a half-written stray beside game.exe.
    DeleteTree(Installation());
    WriteTree(folder_, L"game", trees.oldTree);
    ASSERT_TRUE(folder_.WriteFile(L"game\\Data\\maps\\one.map", trees.newTree[1].bytes));
    ASSERT_TRUE(folder_.WriteFile(L"game\\game.exe.new~", ToBytes("half written")));
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty());
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));
}

// States that a run killed at the edges of its commit leaves (the kills in the middle are made for real
// below): the next run resolves each. A journal is trusted only when it was written to its end.
TEST_F(PatchDll, RunAfterAnInterruptedCommitResolvesWhatItFinds) {
    const Trees trees = SampleTrees();
    const struct {
        const char* name;
        bool startsNew;  // else the old tree
        const wchar_t* extraFile;
        std::string extraBytes;
        int status;
    } cases[] = {
        {"journal not written to its end", false, L"patchw32.journal~", "patchw32 journal 1\r\nS game.exe\r\n", 0},
        {"old file left by a finished commit", true, L"game.exe.old~",
         std::string(trees.oldTree[0].bytes.begin(), trees.oldTree[0].bytes.end()), 0},
        {"journal naming a file outside", false, L"patchw32.journal~",
         "patchw32 journal 1\r\nS ..\\game.exe\r\nend\r\n", kPatchWriteFailed},
    };
    for (const auto& c : cases) {
        DeleteTree(Installation());
        Prepare(trees);
        if (c.startsNew) {
            ASSERT_EQ(library_.Apply(Command()), 0) << c.name;
        }
        ASSERT_TRUE(folder_.WriteFile(L"game\\" + std::wstring(c.extraFile), c.extraBytes)) << c.name;
        const std::vector<TreeFile> before = TreeAt(Installation());
        EXPECT_EQ(library_.Apply(Command()), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_TRUE(g_errors.empty()) << c.name << ": " << g_errors.front();
            EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree)) << c.name;
        } else {
            ASSERT_EQ(g_errors.size(), 1u) << c.name;
            EXPECT_EQ(g_errors[0], "the journal of an interrupted patch is damaged") << c.name;
            EXPECT_EQ(TreeAt(Installation()), before) << c.name;
        }
    }
}

TEST_F(PatchDll, DamagedOrMissingPatchIsReportedAndChangesNothing) {
    const Trees trees = SampleTrees();
    Prepare(trees);
    const std::string whole = ReadFileBytes(folder_.PathOf(L"update.ivp")).value();
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2), "patch file is corrupt (checksum)"},
        {"not a patch", "MZ this is a program", "not a patch file"},
        {"empty", "", "not a patch file"},
    };
    const std::vector<TreeFile> before = TreeAt(Installation());
    for (const auto& c : cases) {
        ASSERT_TRUE(folder_.WriteFile(L"update.ivp", c.bytes));
        EXPECT_NE(library_.Apply(Command()), 0) << c.name;
        ASSERT_EQ(g_errors.size(), 1u) << c.name;
        EXPECT_EQ(g_errors[0], c.error) << c.name;
        EXPECT_EQ(TreeAt(Installation()), before) << c.name;
    }
    EXPECT_NE(library_.Apply("\"" + Narrow(folder_.PathOf(L"missing.ivp")) + "\" ."), 0);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].rfind("patch file cannot be opened", 0), 0u) << g_errors[0];
    EXPECT_NE(library_.Apply("\"unclosed quote ."), 0);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "the patch command is not understood");
}

TEST_F(PatchDll, PathThatClimbsOutIsRefused) {
    Bytes patch = BuildPatch({}, {{"aa\\evil.dll", ToBytes("not wanted")}});
    const std::string name = "aa\\evil.dll";
    const auto at = std::search(patch.begin(), patch.end(), name.begin(), name.end());
    ASSERT_NE(at, patch.end());
    at[0] = '.';
    at[1] = '.';
    SealPatch(patch);
    ASSERT_TRUE(folder_.WriteFile(L"update.ivp", patch));
    ASSERT_TRUE(folder_.MakeFolder(L"game"));
    EXPECT_NE(library_.Apply(Command()), 0);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "..\\evil.dll: path leaves the target folder or is not allowed");
    EXPECT_EQ(GetFileAttributesW(folder_.PathOf(L"evil.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PatchDll, StopAskedByTheCallbackChangesNothing) {
    const Trees trees = SampleTrees();
    Prepare(trees);
    const std::vector<TreeFile> before = TreeAt(Installation());
    g_stopAtFile = 2;
    const int status = library_.Apply(Command());
    g_stopAtFile = -1;
    EXPECT_NE(status, 0);
    EXPECT_TRUE(g_errors.empty());
    EXPECT_EQ(TreeAt(Installation()), before);
}

// Maps that share most of their text, too large for the patch's dictionary: the later ones copy from the
// first one's new file.
Trees SimilarTrees() {
    std::mt19937 random(35);
    std::string shared;
    while (shared.size() < 70000)
        shared += "unit " + std::to_string(random() % 500) + " stands at " + std::to_string(random() % 90) + "\n";
    const auto map = [&](const std::string& name) { return ToBytes("map " + name + "\n" + shared + name); };
    return Trees{
        {{"Data\\maps\\c.map", ToBytes("an old map of another kind entirely")}},
        {{"Data\\maps\\a.map", map("a")}, {"Data\\maps\\b.map", map("b")}, {"Data\\maps\\c.map", map("c")}},
    };
}

TEST_F(PatchDll, FilesCopyFromEarlierNewFilesAlsoOnARerun) {
    const Trees trees = SimilarTrees();
    Prepare(trees);
    std::vector<PatchRecord> records;
    std::string error;
    const Bytes patch = BuildPatch(trees.oldTree, trees.newTree);
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].reference, 1u);
    EXPECT_NE(records[2].reference, 0u);
    // The shared text once, not three times.
    EXPECT_LT(patch.size(), 2 * BuildPatch({}, {trees.newTree[0]}).size());

    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));

    // Interrupted after a.map was put in place: the others are built from it where it is now.
    DeleteTree(Installation());
    WriteTree(folder_, L"game", trees.oldTree);
    ASSERT_TRUE(folder_.WriteFile(L"game\\Data\\maps\\a.map", trees.newTree[0].bytes));
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));
}

// Small added text files that share most of their lines: the patch carries them in its dictionary, and
// the library builds each from it, also on a rerun after some were put in place.
TEST_F(PatchDll, AddedTextFromThePatchDictionaryAlsoOnARerun) {
    std::mt19937 random(36);
    std::string shared;
    while (shared.size() < 3000)
        shared += "rule " + std::to_string(random() % 500) + " = " + std::to_string(random() % 90) + "\n";
    Trees trees{{{"Data\\rules.ini", ToBytes("old rules")}}, {{"Data\\rules.ini", ToBytes("new rules")}}};
    for (const char* name : {"Data\\ai\\easy.ini", "Data\\ai\\hard.ini", "Data\\ai\\normal.ini"})
        trees.newTree.push_back({name, ToBytes(std::string("[") + name + "]\n" + shared)});
    Prepare(trees);
    std::vector<PatchRecord> records;
    std::string error;
    const Bytes patch = BuildPatch(trees.oldTree, trees.newTree);
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;
    ASSERT_EQ(records.size(), 4u);
    ASSERT_NE(records[0].dictionary, nullptr);
    EXPECT_LT(patch.size(), 2 * BuildPatch({}, {trees.newTree[1]}).size());

    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));

    DeleteTree(Installation());
    WriteTree(folder_, L"game", trees.oldTree);
    ASSERT_TRUE(folder_.WriteFile(L"game\\Data\\ai\\hard.ini", trees.newTree[2].bytes));
    EXPECT_EQ(library_.Apply(Command()), 0);
    EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree));
}

TEST_F(PatchDll, ReferenceChangedAfterItWasBuiltIsRefused) {
    const Trees trees = SimilarTrees();
    Prepare(trees);
    const std::vector<TreeFile> before = TreeAt(Installation());
    g_spoiledAtFirstDone = Installation() + L"\\Data\\maps\\a.map.new~";
    const int status = library_.Apply(Command());
    g_spoiledAtFirstDone.clear();
    EXPECT_EQ(status, kPatchCorrupt);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "Data\\maps\\b.map: reference file differs");
    EXPECT_EQ(TreeAt(Installation()), before);
}

// Many files of a few megabytes, so that a run takes long enough to be killed in its middle, and a file
// added and one deleted.
Trees LargeTrees() {
    std::mt19937 random(8);
    Trees trees;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Data\\part" + std::to_string(i) + ".big";
        const Bytes old = RandomBytes(random, 2 << 20);
        trees.oldTree.push_back({name, old});
        trees.newTree.push_back({name, Edited(random, old, 10)});
    }
    trees.oldTree.push_back({"Data\\gone.txt", ToBytes("deleted by the patch")});
    trees.newTree.push_back({"Data\\added\\new.txt", ToBytes("added by the patch")});
    return trees;
}

// Each file of the patch holds its old bytes or its new ones, or is missing with its old bytes set aside
// beside it: nothing is lost, whatever moment a kill came at.
void ExpectEachFileOldNewOrSetAside(const Trees& trees, const std::wstring& root, int round) {
    std::vector<std::string> paths;
    for (const auto* tree : {&trees.oldTree, &trees.newTree})
        for (const TreeFile& file : *tree) paths.push_back(file.path);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    const auto bytesIn = [](const std::vector<TreeFile>& tree, const std::string& path) -> std::optional<Bytes> {
        for (const TreeFile& file : tree)
            if (file.path == path) return file.bytes;
        return std::nullopt;
    };
    const auto bytesAt = [](const std::wstring& path) -> std::optional<Bytes> {
        const std::optional<std::string> bytes = ReadFileBytes(path);
        return bytes ? std::optional<Bytes>(Bytes(bytes->begin(), bytes->end())) : std::nullopt;
    };
    int oldFiles = 0, newFiles = 0, setAside = 0;
    for (const std::string& path : paths) {
        const std::wstring target = root + L"\\" + Wide(path);
        const std::optional<Bytes> now = bytesAt(target), old = bytesIn(trees.oldTree, path);
        const bool isOld = now == old, isNew = now == bytesIn(trees.newTree, path);
        const bool isAside = !now && old && bytesAt(target + L".old~") == old;
        EXPECT_TRUE(isOld || isNew || isAside) << "round " << round << ": " << path;
        setAside += isAside;
        oldFiles += !isAside && isOld;
        newFiles += !isAside && !isOld && isNew;
    }
    std::printf("round %d: %d old, %d new, %d set aside\n", round, oldFiles, newFiles, setAside);
}

const char kChildPatch[] = "IVL3_PATCH_CHILD_COMMAND";
const char kChildMarker[] = "IVL3_PATCH_CHILD_MARKER";
const char kHaltAfterMoves[] = "IVL3_PATCHW32_HALT_AFTER_MOVES";  // read by patchw32_halting.dll

std::string Environment(const char* name) {
    char value[1024] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? value : "";
}

// Run by the test below in a second instance of this program, which it kills while the patch runs.
TEST(PatchDllChild, DISABLED_AppliesForTheParent) {
    const std::string command = Environment(kChildPatch);
    ASSERT_FALSE(command.empty());
    PatchLibrary library(Environment(kHaltAfterMoves).empty() ? L"patchw32.dll" : L"patchw32_halting.dll");
    ASSERT_TRUE(library.Loaded());
    const std::string marker = Environment(kChildMarker);
    g_startedMarker = std::wstring(marker.begin(), marker.end());
    library.Apply(command);
}

TEST_F(PatchDll, KilledRunLeavesEveryFileOldOrNew) {
    const Trees trees = LargeTrees();
    Prepare(trees);
    // One run in this process, to place the kills across a run's length (the figure is not judged).
    const DWORD start = GetTickCount();
    ASSERT_EQ(library_.Apply(Command()), 0);
    const DWORD length = std::max<DWORD>(GetTickCount() - start, 60);
    const std::wstring marker = folder_.PathOf(L"started");
    SetEnvironmentVariableA(kChildPatch, Command().c_str());
    SetEnvironmentVariableA(kChildMarker, Narrow(marker).c_str());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring journal = Installation() + L"\\patchw32.journal~";

    // Rounds 0 to 5 are killed after a share of the run's length. The commit is over in a moment, so the
    // later rounds have the library stop the child dead after so many of its moves: 13 files set aside (12
    // replaced, 1 deleted), then 13 moved in (12 replaced, 1 added).
    const int haltAfterMoves[] = {1, 7, 13, 14, 20, 26};
    for (int round = 0; round < 6 + int(std::size(haltAfterMoves)); ++round) {
        DeleteTree(Installation());
        DeleteFileW(marker.c_str());
        WriteTree(folder_, L"game", trees.oldTree);
        const int halt = round < 6 ? 0 : haltAfterMoves[round - 6];
        if (halt) SetEnvironmentVariableA(kHaltAfterMoves, std::to_string(halt).c_str());
        CProcess child;
        const bool started = child.Create(self,
                                          L"--gtest_also_run_disabled_tests "
                                          L"--gtest_filter=PatchDllChild.DISABLED_AppliesForTheParent");
        SetEnvironmentVariableA(kHaltAfterMoves, nullptr);  // this process's own runs go through
        ASSERT_TRUE(started);
        if (halt) {
            EXPECT_EQ(child.WaitForExit(), 77u) << "round " << round << ": the child was not stopped in the commit";
            EXPECT_NE(GetFileAttributesW(journal.c_str()), INVALID_FILE_ATTRIBUTES) << "round " << round;
        } else {
            for (int wait = 0; wait < 600 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++wait)
                Sleep(50);
            Sleep(length * round / 5);
            TerminateProcess(child.Handle(), 9);
            WaitForSingleObject(child.Handle(), INFINITE);
        }
        ExpectEachFileOldNewOrSetAside(trees, Installation(), round);
        EXPECT_EQ(library_.Apply(Command()), 0) << "round " << round << ": " << (g_errors.empty() ? "" : g_errors[0]);
        EXPECT_EQ(TreeAt(Installation()), Sorted(trees.newTree)) << "round " << round;
    }
    SetEnvironmentVariableA(kChildPatch, nullptr);
    SetEnvironmentVariableA(kChildMarker, nullptr);
}

}  // namespace
