// Where the update's programs load libraries from: the system folder only where the system can say so,
// and the patch library by its full path with its own folder and the system folder.
#include <gtest/gtest.h>

#include "base/DllSearch.h"

namespace {

TEST(DllSearch, TakesTheStrongestStepTheSystemHas) {
    const struct {
        bool setDefault;
        bool setDirectory;
        DllSearchStep expected;
    } cases[] = {
        {true, true, DllSearchStep::SystemFolderOnly},
        {true, false, DllSearchStep::SystemFolderOnly},
        {false, true, DllSearchStep::NoCurrentFolder},
        {false, false, DllSearchStep::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setDefault * 2 + c.setDirectory);
        EXPECT_EQ(ChooseDllSearch(c.setDefault, c.setDirectory), c.expected);
    }
}

TEST(DllSearch, LoadsThePatchLibraryFromItsFolderAndTheSystemFolderOnly) {
    // The system's values of LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR, LOAD_LIBRARY_SEARCH_SYSTEM32 and
    // LOAD_WITH_ALTERED_SEARCH_PATH.
    EXPECT_EQ(PatchLibraryLoadFlags(true), 0x100ul | 0x800ul);
    EXPECT_EQ(PatchLibraryLoadFlags(false), 0x8ul);
}

}  // namespace
