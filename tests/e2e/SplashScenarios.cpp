// The splash window of the real launcher while it follows the fake game, looked at from outside: its
// size and place, and the picture it shows (the language's own picture before the common one, nothing
// without a file). The scenario ends the launcher once it has seen the splash, so it does not wait
// through the following.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "launcher/resources/ResourceIds.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/LauncherWindows.h"
#include "tests/e2e/Pictures.h"

namespace {

constexpr int kPictureId = IDC_SPLASH_PICTURE;
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 120;
constexpr COLORREF kCommonColour = RGB(200, 40, 30);
constexpr COLORREF kGermanColour = RGB(30, 60, 210);
// Polls to keep looking at a splash without a picture, so it has surely been drawn.
constexpr int kPollsAfterSeen = 25;

struct PictureFile {
    const wchar_t* relativePath;
    COLORREF colour;
};

struct SplashCase {
    const char* name;
    const wchar_t* language;
    std::vector<PictureFile> pictures;
    std::optional<COLORREF> shown;  // none: an empty picture
};

std::string NameOf(const ::testing::TestParamInfo<SplashCase>& info) {
    return info.param.name;
}

// What was seen of the splash the last time it was looked at.
struct SplashLook {
    int timesSeen = 0;
    RECT window = {};
    RECT picture = {};
    bool hasPicture = false;
    COLORREF pixel = CLR_INVALID;
};

// The splash of the process, if it is up; the picture's middle, or the window's without a picture.
bool LookAtSplash(DWORD launcherId, const std::wstring& caption, SplashLook& look) {
    const std::vector<HWND> splashes = DialogsOf(launcherId, caption);
    if (splashes.size() != 1 || !IsWindowVisible(splashes[0])) return false;
    ++look.timesSeen;
    GetWindowRect(splashes[0], &look.window);
    HWND picture = GetDlgItem(splashes[0], kPictureId);
    look.hasPicture = picture != nullptr;
    if (picture != nullptr) GetWindowRect(picture, &look.picture);
    const RECT& area = Width(look.picture) > 0 && Height(look.picture) > 0 ? look.picture : look.window;
    look.pixel = ScreenPixel({(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    return true;
}

}  // namespace

class Splash : public ::testing::TestWithParam<SplashCase> {};

TEST_P(Splash, IsCentredAndShowsThePicture) {
    const SplashCase& c = GetParam();
    FixtureInstallation fixture;
    fixture.InstallGood();
    fixture.AddLanguage(c.language);
    fixture.SetUserLanguage(c.language);
    fixture.AddGameVersion(L"1.0", c.language);
    for (const PictureFile& file : c.pictures)
        fixture.AddPicture(file.relativePath, kPictureWidth, kPictureHeight, file.colour);
    const std::wstring caption = TableText(c.language, "Launcher:Caption");
    ASSERT_FALSE(caption.empty());
    if (::testing::Test::HasFatalFailure()) return;

    ProgramStart start = fixture.LauncherStart(L"");
    start.environment.push_back({L"IVL3_GAME0_RUN_MS", L"3000"});
    start.timeLimitMs = 15000;
    SplashLook look;
    start.whileRunning = [&](DWORD launcherId) {
        // The launcher ends here before the following is over; the game it started must be under way.
        if (fixture.Game().Starts().empty()) return true;
        if (!LookAtSplash(launcherId, caption, look)) return true;
        if (c.shown) return !SameColour(look.pixel, *c.shown);  // drawn at last
        return look.timesSeen < kPollsAfterSeen;
    };
    const ProgramOutcome outcome = RunProgram(start);
    EXPECT_TRUE(outcome.stopped) << "the splash was not seen as expected";
    ASSERT_GT(look.timesSeen, 0);

    const RECT area = WorkArea();
    EXPECT_EQ(Width(look.window), 640);
    EXPECT_EQ(Height(look.window), 480);
    EXPECT_NEAR(look.window.left - area.left, area.right - look.window.right, 1);
    EXPECT_NEAR(look.window.top - area.top, area.bottom - look.window.bottom, 1);
    ASSERT_TRUE(look.hasPicture);
    if (c.shown) {
        EXPECT_EQ(Width(look.picture), kPictureWidth);
        EXPECT_EQ(Height(look.picture), kPictureHeight);
        EXPECT_TRUE(SameColour(look.pixel, *c.shown)) << std::hex << look.pixel;
    } else {
        // The picture control keeps its layout size without a bitmap here, so what tells is that the
        // dialog's plain face shows where the picture would be.
        EXPECT_TRUE(SameColour(look.pixel, GetSysColor(COLOR_BTNFACE))) << std::hex << look.pixel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, Splash,
    ::testing::Values(
        SplashCase{"CommonPicture", L"english", {{L"Launcher\\splash.bmp", kCommonColour}}, kCommonColour},
        SplashCase{"LanguagePictureFirst",
                   L"german",
                   {{L"Launcher\\splash.bmp", kCommonColour}, {L"launcher\\german_splash.bmp", kGermanColour}},
                   kGermanColour},
        SplashCase{
            "CommonPictureWithoutTheLanguages", L"german", {{L"Launcher\\splash.bmp", kCommonColour}}, kCommonColour},
        SplashCase{"OtherLanguagesPictureNotUsed",
                   L"english",
                   {{L"launcher\\german_splash.bmp", kGermanColour}},
                   std::nullopt},
        SplashCase{"NoPicture", L"english", {}, std::nullopt}),
    NameOf);
