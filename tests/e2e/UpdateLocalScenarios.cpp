// "-applyPatch <list>": an update that lies beside the launcher (the list and its files stored as
// "patches\%08i.dat") is applied without any download, when the list's name fits the product and the
// installed version is at least the one the name requires. Game version 1.1 is installed.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/e2e/UpdateFiles.h"
#include "tests/e2e/UpdateRun.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/support/FileTree.h"

namespace {

std::wstring English(const char* label) {
    return TableText(L"english", label);
}

struct LocalCase {
    const char* name;
    const char* listName;  // the "-applyPatch" argument, and the list's file name beside the launcher
    bool applies;
    const char* message;            // of a refusal, caption "Launcher:Caption"
    const wchar_t* missingVersion;  // a refusal for a version the installation lacks
};

// The data files of 1.1: the installation already has the 1.1 SKU file here.
std::vector<TreeFile> UpdatedData11() {
    std::vector<TreeFile> files = UpdatedFiles11();
    std::erase_if(files, [](const TreeFile& file) { return !file.path.starts_with("Data\\"); });
    return files;
}

std::string NameOfCase(const ::testing::TestParamInfo<LocalCase>& info) {
    return info.param.name;
}

}  // namespace

class ApplyPatch : public ::testing::TestWithParam<LocalCase> {};

TEST_P(ApplyPatch, AppliesOnlyAListThatFitsTheInstallation) {
    const LocalCase& c = GetParam();
    FixtureInstallation fixture;
    InstallUpdatable(fixture);
    fixture.AddGameVersion(L"1.1");
    UpdateSource update("IVL3EP1", "english", "1.1");
    update.AddTreePatch("update.ivp", InstalledFiles10(), UpdatedData11());
    ASSERT_TRUE(update.Store(fixture.LauncherDir(), c.listName));

    BoxDesk desk;
    UpdateRun run = RunUpdate(fixture, L"-applyPatch " + WideAscii(c.listName), desk);
    if (c.applies) {
        ExpectOneMessage(run.outcome, English("Launcher:Caption"), English("Launcher:PatchSuccessful"), 0);
        EXPECT_TRUE(HasFiles(fixture, UpdatedData11()));
        EXPECT_FALSE(PathExists(JoinPath(fixture.LauncherDir(), L"Data\\retired.txt")));
    } else if (c.missingVersion != nullptr) {
        ExpectOneMessage(run.outcome, English("Launcher:LauncherErrorCaption"),
                         MissingVersionText(L"english", c.missingVersion), kExitUpdateFailed);
        EXPECT_TRUE(HasFiles(fixture, InstalledFiles10()));
    } else {
        ExpectOneMessage(run.outcome, English("Launcher:Caption"), English(c.message), kExitUpdateFailed);
        EXPECT_TRUE(HasFiles(fixture, InstalledFiles10()));
    }
    EXPECT_FALSE(run.menuShown);
}

INSTANTIATE_TEST_SUITE_P(
    Update, ApplyPatch,
    ::testing::Values(LocalCase{"OtherSku", "IVL3XX_english_1.1.patchinfo", false,
                                "Launcher:InternalErrorPatchUnavailable", nullptr},
                      LocalCase{"NoSecondUnderscore", "IVL3EP1_english1.1.patchinfo", false,
                                "Launcher:InternalErrorPatchUnavailable", nullptr},
                      LocalCase{"NeedsANewerVersion", "IVL3EP1_english_1.2.patchinfo", false, nullptr, L"1.2"},
                      LocalCase{"InstalledVersionFits", "IVL3EP1_english_1.1.patchinfo", true, nullptr, nullptr},
                      LocalCase{"OlderVersionRequired", "ivl3ep1_english_1.0.patchinfo", true, nullptr, nullptr}),
    NameOfCase);
