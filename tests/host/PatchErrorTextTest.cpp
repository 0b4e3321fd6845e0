// The patch library's error texts that mean a changed game file give that file; the others give nothing.
#include <gtest/gtest.h>

#include "launcher/update/apply/PatchErrorText.h"

// A file is named only when a non-empty path is followed by ": " and exactly one of the three
// endings, with nothing after it; anything else is Other with an empty file.
TEST(PatchErrorText, ChangedGameFilesAreNamed) {
    const struct {
        const char* text;
        PatchErrorKind kind;
        const char* file;
    } cases[] = {
        {"Data\\units.txt: old file differs", PatchErrorKind::GameFileChanged, "Data\\units.txt"},
        {"Maps\\a b.map: old file is missing", PatchErrorKind::GameFileChanged, "Maps\\a b.map"},
        {"readme.txt: file to add already exists and differs", PatchErrorKind::GameFileChanged, "readme.txt"},
        {": old file differs", PatchErrorKind::Other, ""},
        {"Data\\units.txt: patch file is corrupt (body)", PatchErrorKind::Other, ""},
        {"patch file is truncated", PatchErrorKind::Other, ""},
        {"Data\\units.txt: old file differs and more", PatchErrorKind::Other, ""},
        {"", PatchErrorKind::Other, ""},
    };
    for (const auto& c : cases) {
        const PatchErrorReport report = ReadPatchError(c.text);
        EXPECT_EQ(report.kind, c.kind) << c.text;
        EXPECT_EQ(report.file, c.file) << c.text;
    }
}
