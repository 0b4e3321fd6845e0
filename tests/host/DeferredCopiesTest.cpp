// The names of the copies kept for the next system start, and the file a registration for that start
// names: what decides which copies have been used.
#include <gtest/gtest.h>

#include "launcher/update/store/DeferredCopies.h"

namespace {

TEST(DeferredCopies, NamesCarryTheTimeAndTheEntry) {
    EXPECT_EQ(DeferredCopyName(0x01dc6e2au, 0x9f3b0010u, 3), L"01dc6e2a9f3b0010-00000003.dat");
    EXPECT_EQ(DeferredCopyName(0, 0, 12345678), L"0000000000000000-12345678.dat");
    EXPECT_TRUE(IsDeferredCopyName(DeferredCopyName(0xffffffffu, 0xfffffffeu, 999)));
}

TEST(DeferredCopies, OnlyNamesOfCopiesCount) {
    const struct {
        const wchar_t* name;
        bool copy;
    } cases[] = {
        {L"01dc6e2a9f3b0010-00000003.dat", true},
        {L"01DC6E2A9F3B0010-00000003.dat", false},  // the update writes lower-case digits only
        {L"01dc6e2a9f3b0010-00000003.DAT", false},
        {L"01dc6e2a9f3b0010-00000003.dat.old", false},
        {L"01dc6e2a9f3b001-00000003.dat", false},
        {L"01dc6e2a9f3b0010-0000003.dat", false},
        {L"01dc6e2a9f3b0010_00000003.dat", false},
        {L"01dc6e2a9f3b001g-00000003.dat", false},
        {L"01dc6e2a9f3b0010-0000000x.dat", false},
        {L"00000003.dat", false},
        {L"readme.txt", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(IsDeferredCopyName(c.name), c.copy);
    }
}

TEST(DeferredCopies, ARegistrationNamesItsProgramOrItsSource) {
    const struct {
        const wchar_t* registration;
        const wchar_t* file;
        const wchar_t* name;
    } cases[] = {
        // run-once commands as the update writes them, and as others may
        {L"\"C:\\Program Files\\Game\\patches\\deferred\\01dc6e2a9f3b0010-00000003.dat\"",
         L"C:\\Program Files\\Game\\patches\\deferred\\01dc6e2a9f3b0010-00000003.dat",
         L"01dc6e2a9f3b0010-00000003.dat"},
        {L"\"C:\\Tools\\setup.exe\" /quiet", L"C:\\Tools\\setup.exe", L"setup.exe"},
        {L"C:\\Tools\\setup.exe /quiet", L"C:\\Tools\\setup.exe", L"setup.exe"},
        {L"\"C:\\unclosed\\x.dat", L"C:\\unclosed\\x.dat", L"x.dat"},
        // pending renames: source, and the replacing destination with its "!"
        {L"\\??\\C:\\Games\\patches\\deferred\\01dc6e2a9f3b0010-00000001.dat",
         L"C:\\Games\\patches\\deferred\\01dc6e2a9f3b0010-00000001.dat", L"01dc6e2a9f3b0010-00000001.dat"},
        {L"!\\??\\C:\\Games\\IVL3EP1.exe", L"!\\??\\C:\\Games\\IVL3EP1.exe", L"IVL3EP1.exe"},
        {L"plain", L"plain", L"plain"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.registration)));
        EXPECT_EQ(RegisteredFile(c.registration), c.file);
        EXPECT_EQ(FileNameOf(RegisteredFile(c.registration)), c.name);
    }
}

}  // namespace
