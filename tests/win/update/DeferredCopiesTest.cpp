// The private copies kept in "patches\deferred" for a system start, left by an earlier run: at the next
// launcher start those that nothing registered for the next start names any more are removed; those a
// run-once value or a pending rename still names stay, as does anything that is no copy of ours, and
// nothing is removed through a link.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "launcher/update/store/DeferredCopies.h"
#include "tests/support/FolderLink.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using namespace update_test;

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kSessionManagerKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";
constexpr wchar_t kRunOnceValue[] = L"EXEPatch4";

// Copies an earlier run made: their names as the update makes them.
const std::wstring kUsed = DeferredCopyName(0x01dc0000u, 0x00000001u, 0);
const std::wstring kUsedToo = DeferredCopyName(0x01dc0000u, 0x00000002u, 1);
const std::wstring kToRunOnce = DeferredCopyName(0x01dc0000u, 0x00000003u, 4);
const std::wstring kToMove = DeferredCopyName(0x01dc0000u, 0x00000004u, 2);

// A REG_MULTI_SZ of the texts.
RegRawValue MultiText(const std::vector<std::wstring>& texts) {
    RegRawValue value;
    value.type = REG_MULTI_SZ;
    for (const std::wstring& text : texts) {
        for (const wchar_t unit : text + L'\0') {
            value.bytes.push_back(static_cast<BYTE>(unit & 0xFF));
            value.bytes.push_back(static_cast<BYTE>(unit >> 8));
        }
    }
    value.bytes.push_back(0);
    value.bytes.push_back(0);
    return value;
}

class DeferredCopiesTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        pendingBefore_ = GetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
    }
    void TearDown() override {
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue);
        if (pendingBefore_)
            SetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames, *pendingBefore_);
        else
            DeleteRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames);
        InstallationTest::TearDown();
    }
    std::wstring Copy(const std::wstring& name) const { return folder_.PathOf(L"patches\\deferred\\" + name); }
    // A pending move of the prefix that is not ours stays registered beside ours.
    void RegisterMove(const std::wstring& source) {
        std::vector<std::wstring> texts = {L"\\??\\" + source, L"!\\??\\" + folder_.PathOf(L"IVL3EP1.exe")};
        ASSERT_TRUE(SetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames, MultiText(texts)));
    }

    std::optional<RegRawValue> pendingBefore_;
};

TEST_F(DeferredCopiesTest, CopiesNoRegistrationNamesAreRemoved) {
    for (const std::wstring& name : {kUsed, kUsedToo, kToRunOnce, kToMove})
        ASSERT_TRUE(folder_.WriteFile(L"patches\\deferred\\" + name, std::string("copy")));
    // Not ours: another name in the folder, and a folder with a copy's name.
    ASSERT_TRUE(folder_.WriteFile(L"patches\\deferred\\notes.txt", std::string("kept")));
    ASSERT_TRUE(folder_.MakeFolder(L"patches\\deferred\\" + DeferredCopyName(0x01dc0000u, 5, 3)));
    ASSERT_TRUE(folder_.WriteFile(L"patches\\00000000.dat", std::string("stored")));
    // As the update registers them: the program quoted, the move's source after "\??\".
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue, L"\"" + Copy(kToRunOnce) + L"\""));
    ASSERT_NO_FATAL_FAILURE(RegisterMove(Copy(kToMove)));

    RemoveUsedDeferredCopies(folder_.Path());

    EXPECT_FALSE(PathExists(Copy(kUsed)));
    EXPECT_FALSE(PathExists(Copy(kUsedToo)));
    EXPECT_TRUE(PathExists(Copy(kToRunOnce))) << "the program for the next start was removed";
    EXPECT_TRUE(PathExists(Copy(kToMove))) << "the source of a move at the next start was removed";
    EXPECT_TRUE(PathExists(Copy(L"notes.txt")));
    EXPECT_TRUE(FolderExists(Copy(DeferredCopyName(0x01dc0000u, 5, 3))));
    EXPECT_TRUE(PathExists(folder_.PathOf(L"patches\\00000000.dat")));

    // The system start has run the program and made the move: its registrations are gone.
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue);
    ASSERT_TRUE(SetRegRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenames, MultiText({})));
    RemoveUsedDeferredCopies(folder_.Path());
    EXPECT_FALSE(PathExists(Copy(kToRunOnce)));
    EXPECT_FALSE(PathExists(Copy(kToMove)));
    EXPECT_TRUE(PathExists(Copy(L"notes.txt")));
}

// A copy whose program still runs at the start cannot be removed yet; a later start removes it.
TEST_F(DeferredCopiesTest, ACopyInUseIsLeftForALaterStart) {
    ASSERT_TRUE(folder_.WriteFile(L"patches\\deferred\\" + kUsed, std::string("copy")));
    ScopedHandle held(CreateFileW(Copy(kUsed).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    RemoveUsedDeferredCopies(folder_.Path());
    EXPECT_TRUE(PathExists(Copy(kUsed)));
    held.reset();
    RemoveUsedDeferredCopies(folder_.Path());
    EXPECT_FALSE(PathExists(Copy(kUsed)));
}

// A link in place of "patches" or of "deferred" leads elsewhere: nothing there is removed.
TEST_F(DeferredCopiesTest, NothingIsRemovedThroughALink) {
    TempFolder outside;
    ASSERT_TRUE(outside.WriteFile(L"deferred\\" + kUsed, std::string("theirs")));
    ASSERT_TRUE(outside.WriteFile(kUsed, std::string("theirs")));
    const struct {
        const wchar_t* link;
        std::wstring target;
        std::wstring victim;
    } cases[] = {
        {L"patches", outside.Path(), outside.PathOf(L"deferred\\" + kUsed)},
        {L"patches\\deferred", outside.Path(), outside.PathOf(kUsed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        DeleteTree(folder_.PathOf(L"patches"));
        if (std::wstring(c.link) != L"patches") {
            ASSERT_TRUE(folder_.MakeFolder(L"patches"));
        }
        if (!MakeFolderLink(folder_.PathOf(c.link), c.target)) GTEST_SKIP() << "no link could be made here";
        RemoveUsedDeferredCopies(folder_.Path());
        RemoveFolderLink(folder_.PathOf(c.link));
        EXPECT_EQ(ReadFileBytes(c.victim), "theirs");
    }
}

}  // namespace
