// The launcher's choice of language, end to end: which language it settles on, what it writes to the
// user's "Language" value, and in which language it then speaks. The base game is left out on purpose:
// its message is then shown in the language whose table was loaded.
#include <gtest/gtest.h>

#include <vector>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/ScenarioChecks.h"
#include "tests/support/TestRegistry.h"

namespace {

struct LanguageCase {
    const char* name;
    const wchar_t* userLanguage;     // nullptr: no value for the user
    const wchar_t* machineLanguage;  // nullptr: no value for the machine
    std::vector<const wchar_t*> installed;
    const wchar_t* chosen;  // the user's value afterwards, and the language of the message
};

std::string NameOf(const ::testing::TestParamInfo<LanguageCase>& info) {
    return info.param.name;
}

}  // namespace

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, IsStoredForTheUserAndSpoken) {
    const LanguageCase& c = GetParam();
    FixtureInstallation fixture;
    fixture.CopyLauncher();
    for (const wchar_t* language : c.installed) fixture.AddLanguage(language);
    fixture.RegisterExpansion(c.machineLanguage != nullptr ? c.machineLanguage : L"");
    if (c.userLanguage != nullptr) fixture.SetUserLanguage(c.userLanguage);
    if (::testing::Test::HasFatalFailure()) return;

    const std::wstring expected = NoBaseGameText(c.chosen);
    ASSERT_FALSE(expected.empty());
    ExpectOneMessage(fixture.RunLauncher(L""), L"", expected, -1);
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language").value_or(L"<none>"), c.chosen);
}

// The stored name must match an installed file exactly; otherwise the machine's installed language, else
// english when installed, else the first language found.
INSTANTIATE_TEST_SUITE_P(
    Launcher, LanguageChoice,
    ::testing::Values(
        LanguageCase{"UserNameInOtherCaseFallsBackToEnglish", L"German", nullptr, {L"english", L"german"}, L"english"},
        LanguageCase{
            "UserNameInOtherCaseMachineNotInstalled", L"German", L"french", {L"english", L"german"}, L"english"},
        LanguageCase{"UserNameInOtherCaseMachineInstalled", L"German", L"german", {L"english", L"german"}, L"german"},
        LanguageCase{"UserLanguageInstalledStays", L"german", L"english", {L"english", L"german"}, L"german"},
        LanguageCase{"UserLanguageNotInstalled", L"french", nullptr, {L"english", L"german"}, L"english"},
        LanguageCase{"MachineLanguageCopiedToTheUser", nullptr, L"german", {L"english", L"german"}, L"german"},
        LanguageCase{"WithoutEnglishTheFirstFound", L"english", nullptr, {L"german"}, L"german"}),
    NameOf);
