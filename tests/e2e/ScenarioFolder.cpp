// Scenario folders below the build folder, named after the running test.
#include "tests/e2e/ScenarioFolder.h"

#include <gtest/gtest.h>

#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"

namespace {

// The running test's name, usable as a folder name (parameterised names hold slashes).
std::wstring TestFolderName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "scenario";
    std::wstring folder;
    for (char c : name) folder += (c == '/' || c == '\\' || c == ':') ? L'_' : static_cast<wchar_t>(c);
    return folder;
}

}  // namespace

ScenarioFolder::ScenarioFolder() : ScenarioFolder(BuildPath(L"e2e-fixtures")) {}

ScenarioFolder::ScenarioFolder(const std::wstring& parent) : path_(JoinPath(parent, TestFolderName())) {
    DeleteTree(path_);
    EXPECT_TRUE(MakeFolders(path_)) << "cannot create the scenario folder " << path_;
}

ScenarioFolder::~ScenarioFolder() {
    if (!::testing::Test::HasFailure()) DeleteTree(path_);
}

std::wstring ScenarioFolder::PathOf(const std::wstring& relative) const {
    return JoinPath(path_, relative);
}
