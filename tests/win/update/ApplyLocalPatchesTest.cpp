// The "-applyPatch" procedure in this process: the argument names the SKU, the language and the version
// the list was made for; the installed version comes from real definition files in the installation
// folder, and a list that fits is read from beside the program and applied.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "launcher/install/ProductSettings.h"
#include "launcher/update/flow/ApplyLocalPatches.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using namespace update_test;

// Fixture for "-applyPatch": Install writes definition files into the installation folder,
// Argument builds the argument, and Run applies it and returns the texts of the boxes shown.
// listBesideProgram_ holds the path of a list the test wrote beside the program.
class ApplyLocalPatchesTest : public InstallationTest {
protected:
    // Only a test that wrote a list beside the program set this path, so only that file is deleted
    // before the base teardown runs.
    void TearDown() override {
        if (!listBesideProgram_.empty()) DeleteFileW(listBesideProgram_.c_str());
        InstallationTest::TearDown();
    }
    // Each call adds one "<SKU>_<language>_<version>.SkuDef" file, so two calls leave two
    // installed versions, such as 1.0 and 1.1 below.
    void Install(const std::wstring& version) {
        const ProductSettings& settings = TheProductSettings();
        const std::wstring name = settings.GetSku() + L"_" + settings.GetLanguage() + L"_" + version + L".SkuDef";
        ASSERT_TRUE(folder_.WriteFile(name, std::string("set-exe game.exe\r\n")));
    }
    // "<SKU>_<language>_<version>" and a name of this run's own after it.
    std::wstring Argument(const std::wstring& version) const {
        const ProductSettings& settings = TheProductSettings();
        // For SKU "S", language "english", version "1.2" and process 42 this gives
        // "S_english_1.2-42.patchinfo".
        return settings.GetSku() + L"_" + settings.GetLanguage() + L"_" + version + L"-" +
               std::to_wstring(GetCurrentProcessId()) + L".patchinfo";
    }
    // The watcher collects the boxes shown during the call, and only their texts are returned.
    std::vector<std::wstring> Run(const std::wstring& argument) {
        TheApp().applyPatch = argument;
        MessageBoxWatcher watcher;
        ApplyLocalPatches();
        return BoxTexts(watcher);
    }

    std::wstring listBesideProgram_;
};

TEST_F(ApplyLocalPatchesTest, AnArgumentOfAnotherSkuIsRefused) {
    Install(L"1.3");
    EXPECT_EQ(Run(L"OTHERSKU_" + TheProductSettings().GetLanguage() + L"_1.2.patchinfo"),
              std::vector<std::wstring>{L"InternalErrorPatchUnavailable"});
}

// The language runs straight into the version here, so the argument has only one underscore.
TEST_F(ApplyLocalPatchesTest, AnArgumentWithoutTheSecondUnderscoreIsRefused) {
    Install(L"1.3");
    EXPECT_EQ(Run(TheProductSettings().GetSku() + L"_english1.2.patchinfo"),
              std::vector<std::wstring>{L"InternalErrorPatchUnavailable"});
}

// Install is never called, so the folder holds no definition file to read a version from.
TEST_F(ApplyLocalPatchesTest, WithoutAnInstalledVersionNothingFits) {
    EXPECT_EQ(Run(Argument(L"1.2")), std::vector<std::wstring>{L"InternalErrorPatchUnavailable"});
}

// Both installed versions are below the required 1.2, and the single error box names 1.2.
TEST_F(ApplyLocalPatchesTest, AnInstalledVersionBelowTheRequiredOneNamesTheRequiredVersion) {
    Install(L"1.0");
    Install(L"1.1");
    TheApp().applyPatch = Argument(L"1.2");
    MessageBoxWatcher watcher;
    ApplyLocalPatches();
    const auto boxes = MessageBoxes(watcher);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"CantFindVersion [1.2]");
    EXPECT_EQ(boxes[0].caption, kErrorCaption);
}

// Installed 1.3 is at least the required 1.2, so the list beside the program is read and its one
// local_copy entry copies source.txt to Copied\copy.txt.
TEST_F(ApplyLocalPatchesTest, ANewEnoughInstallationGetsTheListBesideTheProgramApplied) {
    Install(L"1.3");
    const std::wstring argument = Argument(L"1.2");
    listBesideProgram_ = ModuleFolder() + L"\\" + argument;
    const std::string list = "local\r\nlocal_copy|source.txt|0|0|Copied\\copy.txt\r\n*\r\n";
    HANDLE file = CreateFileW(listBesideProgram_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, list.data(), static_cast<DWORD>(list.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(folder_.WriteFile(L"source.txt", std::string("local file")));

    EXPECT_EQ(Run(argument), std::vector<std::wstring>{L"PatchSuccessful"});
    EXPECT_EQ(ReadFileBytes(folder_.PathOf(L"Copied\\copy.txt")), "local file");
}

// The installed version fits, but no list was written beside the program.
TEST_F(ApplyLocalPatchesTest, AMissingListIsReported) {
    Install(L"1.2");
    EXPECT_EQ(Run(Argument(L"1.2")), std::vector<std::wstring>{L"InternalErrorPatchUnavailable"});
}

}  // namespace
