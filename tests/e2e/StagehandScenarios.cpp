// stagehand on a real folder tree: run with the installation as its current folder and its own
// temporary folder (TMP and TEMP point into the scenario), then the tree and that folder are inspected.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/ScenarioFolder.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"
#include "tests/support/FolderLink.h"

namespace {

constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY;
constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// An installation folder with files in several places and attribute states, and a temporary folder.
class StagehandTree {
public:
    std::wstring Install(const std::wstring& relative = L"") const {
        return relative.empty() ? folder_.PathOf(L"install") : folder_.PathOf(L"install\\" + relative);
    }
    std::wstring Temp() const { return folder_.PathOf(L"temp"); }
    // A folder beside the installation, not part of it.
    std::wstring Outside(const std::wstring& relative = L"") const {
        return relative.empty() ? folder_.PathOf(L"outside") : folder_.PathOf(L"outside\\" + relative);
    }
    std::wstring TempLibrary() const { return JoinPath(Temp(), L"patchw32.dll"); }

    void AddFile(const std::wstring& relative, DWORD attributes, const std::string& bytes = "data") const {
        ASSERT_TRUE(WriteBytes(Install(relative), bytes));
        if (attributes != 0) {
            ASSERT_TRUE(SetFileAttributesW(Install(relative).c_str(), attributes));
        }
    }

    // Files every scenario has: a read-only hidden system file two folders deep, read-only files at the
    // top (one named with a leading dot), one in a dot-folder, and a plain file.
    void AddTypicalFiles() const {
        AddFile(L"Data\\Maps\\deep.map", kReadOnly | kHiddenSystem);
        AddFile(L"top.ini", kReadOnly);
        AddFile(L".dotfile", kReadOnly);
        AddFile(L".git\\objects\\pack.idx", kReadOnly);
        AddFile(L"Data\\plain.txt", 0);
        ASSERT_TRUE(MakeFolders(Temp()));
    }

    ProgramOutcome Run() const {
        ProgramStart start;
        start.program = BuildPath(L"stagehand\\stagehand.exe");
        start.currentFolder = Install();
        start.environment = {{L"TMP", Temp()}, {L"TEMP", Temp()}};
        return RunProgram(start);
    }

    DWORD Attributes(const std::wstring& relative) const { return AttributesOf(Install(relative)); }

    // The attributes of the typical files, in their order.
    std::vector<DWORD> TypicalAttributes() const {
        std::vector<DWORD> attributes;
        for (const wchar_t* file :
             {L"Data\\Maps\\deep.map", L"top.ini", L".dotfile", L".git\\objects\\pack.idx", L"Data\\plain.txt"})
            attributes.push_back(Attributes(file));
        return attributes;
    }

private:
    ScenarioFolder folder_;
};

void ExpectEndedWithZero(const ProgramOutcome& outcome) {
    ASSERT_TRUE(outcome.started) << "stagehand could not be started";
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty()) << "stagehand shows nothing";
}

std::string FileText(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadBytes(path, bytes)) << path;
    return bytes;
}

}  // namespace

TEST(Stagehand, MakesTheTreeWritableAndReplacesTheTemporaryLibrary) {
    StagehandTree tree;
    tree.AddTypicalFiles();
    tree.AddFile(L"IVL3EP1.exe", 0);
    tree.AddFile(L"patchw32.dll", 0, "new patch engine");
    ASSERT_TRUE(WriteBytes(tree.TempLibrary(), std::string("old patch engine, longer than the new one")));
    const DWORD plainBefore = tree.Attributes(L"Data\\plain.txt");

    ExpectEndedWithZero(tree.Run());

    const DWORD deep = tree.Attributes(L"Data\\Maps\\deep.map");
    ASSERT_NE(deep, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(deep & kReadOnly, 0u);
    EXPECT_EQ(deep & kHiddenSystem, kHiddenSystem) << "hidden and system stay";
    EXPECT_EQ(tree.Attributes(L"top.ini") & kReadOnly, 0u);
    EXPECT_EQ(tree.Attributes(L".dotfile") & kReadOnly, 0u) << "only folders with a leading dot are skipped";
    EXPECT_EQ(tree.Attributes(L".git\\objects\\pack.idx") & kReadOnly, kReadOnly);
    EXPECT_EQ(tree.Attributes(L"Data\\plain.txt"), plainBefore);
    EXPECT_EQ(FileText(tree.TempLibrary()), "new patch engine");
}

TEST(Stagehand, WithoutTheLauncherChangesNothing) {
    StagehandTree tree;
    tree.AddTypicalFiles();
    tree.AddFile(L"patchw32.dll", 0, "patch engine");
    const std::vector<DWORD> before = tree.TypicalAttributes();
    ASSERT_EQ(before[0] & kReadOnly, kReadOnly);

    ExpectEndedWithZero(tree.Run());

    EXPECT_EQ(tree.TypicalAttributes(), before);
    EXPECT_FALSE(PathExists(tree.TempLibrary())) << "no copy is made";
}

TEST(Stagehand, WithoutTheLibraryStillClearsTheTree) {
    StagehandTree tree;
    tree.AddTypicalFiles();
    tree.AddFile(L"IVL3EP1.exe", 0);

    ExpectEndedWithZero(tree.Run());

    EXPECT_EQ(tree.Attributes(L"Data\\Maps\\deep.map") & kReadOnly, 0u);
    EXPECT_EQ(tree.Attributes(L"top.ini") & kReadOnly, 0u);
    EXPECT_FALSE(PathExists(tree.TempLibrary()));
}

// A junction or symbolic link in the installation may lead anywhere: what lies behind it keeps its
// read-only files, while the rest of the tree is cleared as always.
TEST(Stagehand, DoesNotFollowLinksOutOfTheInstallation) {
    StagehandTree tree;
    tree.AddTypicalFiles();
    tree.AddFile(L"IVL3EP1.exe", 0);
    ASSERT_TRUE(WriteBytes(tree.Outside(L"Deep\\system.cfg"), "theirs"));
    ASSERT_TRUE(SetFileAttributesW(tree.Outside(L"Deep\\system.cfg").c_str(), kReadOnly | kHiddenSystem));
    ASSERT_TRUE(WriteBytes(tree.Outside(L"top.cfg"), "theirs"));
    ASSERT_TRUE(SetFileAttributesW(tree.Outside(L"top.cfg").c_str(), kReadOnly));
    ASSERT_TRUE(MakeFolderLink(tree.Install(L"Data\\Linked"), tree.Outside())) << "no link could be made here";

    ExpectEndedWithZero(tree.Run());
    RemoveFolderLink(tree.Install(L"Data\\Linked"));

    EXPECT_EQ(AttributesOf(tree.Outside(L"top.cfg")) & kReadOnly, kReadOnly);
    EXPECT_EQ(AttributesOf(tree.Outside(L"Deep\\system.cfg")) & kReadOnly, kReadOnly);
    EXPECT_EQ(tree.Attributes(L"Data\\Maps\\deep.map") & kReadOnly, 0u);
    EXPECT_EQ(tree.Attributes(L"top.ini") & kReadOnly, 0u);
}
