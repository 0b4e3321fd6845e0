// The trailers dialog created in-process from the program's dialog 117, with real strip files in the
// current folder, the prefix's drive labelled IVL3EP1 when there is one (wine_add_labelled_drive E IVL3EP1)
// and the recording double registered as the prefix's program for ".wmv" files, so
// that the test sees exactly what the shell was asked to open.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/files/FileSystem.h"
#include "launcher/ui/GameTrailers.h"
#include "tests/support/BuildTree.h"
#include "tests/support/RecorderLog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WindowLookup.h"
#include "tests/win/ui/ModalDialogScript.h"
#include "tests/win/ui/TestBitmaps.h"

using namespace testbitmaps;

namespace {

// Wine's shell reads only the machine's classes (a user's classes are not merged in as on Windows).
const HKEY kClassesRoot = HKEY_LOCAL_MACHINE;
constexpr wchar_t kWmvKey[] = L"Software\\Classes\\.wmv";
constexpr wchar_t kProgId[] = L"Ivl3Test.TrailerVideo";
constexpr wchar_t kProgIdKey[] = L"Software\\Classes\\Ivl3Test.TrailerVideo";

// The drive of the game disc, when the prefix has one (a run with the disc mounts it as E).
wchar_t DiscLetter() {
    return FileSystem::FindVolumeByLabel(kTrailerDiscLabel);
}

// The recorder copied into the test's folder and registered as the program for ".wmv" files; the classes
// are as before afterwards.
class VideoHandler {
public:
    explicit VideoHandler(const TempFolder& folder) : program_(folder.PathOf(L"videoplayer.exe")) {
        previous_ = GetRegText(kClassesRoot, kWmvKey, L"");
        placed_ = CopyFileW(RecorderPath().c_str(), program_.c_str(), FALSE) &&
                  SetRegText(kClassesRoot, kWmvKey, L"", kProgId) &&
                  SetRegText(kClassesRoot, (std::wstring(kProgIdKey) + L"\\shell\\open\\command").c_str(), L"",
                             L"\"" + program_ + L"\" \"%1\"");
    }
    VideoHandler(const VideoHandler&) = delete;
    VideoHandler& operator=(const VideoHandler&) = delete;
    ~VideoHandler() {
        DeleteRegTree(kClassesRoot, kProgIdKey);
        if (previous_)
            SetRegText(kClassesRoot, kWmvKey, L"", *previous_);
        else
            DeleteRegTree(kClassesRoot, kWmvKey);
    }
    bool placed() const { return placed_; }
    const std::wstring& Program() const { return program_; }

private:
    std::wstring program_;
    std::optional<std::wstring> previous_;
    bool placed_ = false;
};

// The trailer videos on the disc for one test.
class DiscVideos {
public:
    explicit DiscVideos(wchar_t letter) : folder_(std::wstring(1, letter) + L":\\Trailers") {
        CreateDirectoryW(folder_.c_str(), nullptr);
        for (const wchar_t* name : {L"thornkeep.wmv", L"ashenmere.wmv"}) {
            HANDLE file = CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
    }
    DiscVideos(const DiscVideos&) = delete;
    DiscVideos& operator=(const DiscVideos&) = delete;
    ~DiscVideos() { DeleteTree(folder_); }

private:
    std::wstring folder_;
};

void ClickButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

class GameTrailersTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST(TrailerPathTest, DriveTrailersFolderAndFile) {
    EXPECT_EQ(TrailerPath(L'E', L"thornkeep.wmv"), L"E:\\Trailers\\thornkeep.wmv");
    EXPECT_EQ(TrailerPath(L'Q', L"ashenmere.wmv"), L"Q:\\Trailers\\ashenmere.wmv");
    EXPECT_EQ(TrailerPath(0, L"thornkeep.wmv"), L":\\Trailers\\thornkeep.wmv") << "no disc: no drive letter";
    EXPECT_EQ(TrailerPath(L'E', std::wstring(300, L'x')), L"") << "too long for 260 characters: no path at all";
}

TEST_F(GameTrailersTest, ClicksOpenEachTrailerFromTheDisc) {
    const wchar_t letter = DiscLetter();
    if (letter == 0)
        GTEST_SKIP() << "no drive labelled IVL3EP1 in this prefix (the run with the game disc checks this)";
    VideoHandler handler(folder);
    ASSERT_TRUE(handler.placed()) << "the recorder is not built beside this test: tests\\doubles\\recorder.exe";
    DiscVideos videos(letter);
    CGameTrailers trailers;
    HWND dialog = trailers.CreateModeless(GetModuleHandleW(nullptr), kGameTrailersDialogId, nullptr);
    ASSERT_NE(dialog, nullptr);

    ClickButton(dialog, kFirstTrailerButtonId);
    ClickButton(dialog, kSecondTrailerButtonId);
    const std::vector<std::string> lines = WaitForLogLines(RecorderLogOf(handler.Program()), 2, 10000);
    ASSERT_EQ(lines.size(), 2u);
    const std::string drive(1, static_cast<char>(letter));
    // The shell may start the two programs in either order.
    const bool firstThorn = lines[0].find("thornkeep") != std::string::npos;
    EXPECT_NE(lines[firstThorn ? 0 : 1].find(drive + ":\\Trailers\\thornkeep.wmv"), std::string::npos)
        << lines[0] << "\n"
        << lines[1];
    EXPECT_NE(lines[firstThorn ? 1 : 0].find(drive + ":\\Trailers\\ashenmere.wmv"), std::string::npos)
        << lines[0] << "\n"
        << lines[1];
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open while the video plays";
}

TEST_F(GameTrailersTest, WithoutTheDiscNothingIsOpenedAndNothingIsShown) {
    VideoHandler handler(folder);
    ASSERT_TRUE(handler.placed());
    // What PlayTrailer does when no volume carries the label; and the whole call when the prefix has no disc.
    PlayTrailerFromDrive(0, L"thornkeep.wmv");
    PlayTrailerFromDrive(0, L"ashenmere.wmv");
    CGameTrailers trailers;
    HWND dialog = nullptr;
    if (DiscLetter() == 0) {
        dialog = trailers.CreateModeless(GetModuleHandleW(nullptr), kGameTrailersDialogId, nullptr);
        ASSERT_NE(dialog, nullptr);
        ClickButton(dialog, kFirstTrailerButtonId);
        ClickButton(dialog, kSecondTrailerButtonId);
    }
    Sleep(500);  // the recorder would have written its line by now; nothing may appear
    EXPECT_TRUE(LogLines(RecorderLogOf(handler.Program())).empty());
    if (dialog) {
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
        DestroyWindow(dialog);
    }
    EXPECT_TRUE(VisibleDialogsOf(GetCurrentProcessId()).empty()) << "no message is shown";
}

TEST_F(GameTrailersTest, ButtonsTakeTheSizeOfOneFrameOfTheirStrips) {
    ASSERT_TRUE(folder.WriteFile(L"launcher\\thornkeepbutton.bmp", MakeBmp(238 * 4, 180, RGB(200, 40, 40))));
    ASSERT_TRUE(folder.WriteFile(L"launcher\\ashenmerebutton.bmp", MakeBmp(237 * 4, 170, RGB(40, 40, 200))));
    ScopedCurrentFolder current(folder.Path());  // the strips are found relative to it
    CGameTrailers trailers;
    HWND dialog = trailers.CreateModeless(GetModuleHandleW(nullptr), kGameTrailersDialogId, nullptr);
    ASSERT_NE(dialog, nullptr);
    const struct {
        int id;
        SIZE frame;
    } cases[] = {{kFirstTrailerButtonId, {238, 180}}, {kSecondTrailerButtonId, {237, 170}}};
    for (const auto& c : cases) {
        HWND button = GetDlgItem(dialog, c.id);
        RECT client = {};
        GetClientRect(button, &client);
        EXPECT_EQ(client.right, c.frame.cx) << c.id;
        EXPECT_EQ(client.bottom, c.frame.cy) << c.id;
        EXPECT_EQ(WindowText(button), L"") << c.id;
        EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & BS_OWNERDRAW) << c.id;
    }
    EXPECT_EQ(WindowText(dialog), L"Game Trailers") << "the dialog keeps its template texts";
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), L"Close");
}

TEST_F(GameTrailersTest, MissingStripsLeaveEmptyButtonsThatStillReact) {
    ScopedCurrentFolder current(folder.Path());  // no strip files here
    CGameTrailers trailers;
    HWND dialog = trailers.CreateModeless(GetModuleHandleW(nullptr), kGameTrailersDialogId, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kFirstTrailerButtonId)), L"");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kSecondTrailerButtonId)), L"");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kFirstTrailerButtonId)));
}

struct CloseCase {
    const char* name;
    void (*close)(HWND dialog);
};

class GameTrailersClose : public GameTrailersTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GameTrailersClose, EndsTheDialog) {
    CGameTrailers trailers;
    const CloseCase& c = GetParam();
    ModalDialogScript script([&c](HWND dialog) { c.close(dialog); });
    EXPECT_EQ(trailers.Run(nullptr), IDCANCEL);
    EXPECT_TRUE(script.Found());
    EXPECT_TRUE(script.ClosedByScript());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GameTrailersClose,
    ::testing::Values(CloseCase{"CloseButton",
                                [](HWND d) {
                                    PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDCANCEL)));
                                }},
                      CloseCase{"EscapeKey",
                                [](HWND d) { PostMessageW(GetDlgItem(d, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); }},
                      CloseCase{"CloseBox", [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
