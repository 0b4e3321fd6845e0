// The callback the patch library calls during a binary patch, called here the way the library does:
// file count, file progress and finished files move the real progress window's bar within the current
// step; error texts are kept and become message boxes when the flow tells them; the code page question
// is answered.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstring>

#include "launcher/resources/ResourceIds.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/apply/PatchCallBackState.h"
#include "launcher/update/flow/UpdateMessages.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using namespace update_test;

constexpr int kProgressBarId = IDC_PROGRESS_BAR;

class PatchCallBackTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        ASSERT_TRUE(progress_.Create());
        SetPatchCallBackProgress(&progress_);
    }
    void TearDown() override {
        SetPatchCallBackProgress(nullptr);
        progress_.Destroy();
        InstallationTest::TearDown();
    }
    int BarPosition() const {
        return static_cast<int>(SendDlgItemMessageW(progress_.Window(), kProgressBarId, PBM_GETPOS, 0, 0));
    }
    static const char* Call(DWORD id, uint32_t value) { return static_cast<const char*>(PatchCallBack(id, &value)); }

    PatchProgressDialog progress_{TheStringManager()};
};

struct ProgressCall {
    DWORD id;
    uint32_t value;
    int expectedBar;
};

// Entry index 2 of 5: the bar's step runs from 200 towards 300.
TEST_F(PatchCallBackTest, OneFileMovesTheBarWithinTheStep) {
    progress_.SetStep(2, 5);
    const ProgressCall calls[] = {
        {6, 1, 200}, {5, 0, 200}, {5, 8192, 225}, {5, 16384, 250}, {5, 32767, 299}, {5, 32768, 299}, {8, 0, 299},
    };
    for (const ProgressCall& call : calls) {
        const char* answer = Call(call.id, call.value);
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, "");
        EXPECT_EQ(BarPosition(), call.expectedBar) << call.id << " " << call.value;
    }
}

TEST_F(PatchCallBackTest, SeveralFilesShareTheStep) {
    progress_.SetStep(2, 5);
    const ProgressCall calls[] = {
        {6, 4, 200},                                        // four files, none finished
        {5, 16384, 212},                                    // half the first file: 50 / 4
        {8, 0, 212},     {5, 0, 225},                       // one finished
        {8, 0, 225},     {8, 0, 225},     {5, 16384, 287},  // three finished, half the fourth
        {5, 32768, 287},                                    // a whole patch is no step percentage
        {6, 2, 287},     {5, 16384, 225},                   // a new count starts the finished files again
    };
    for (const ProgressCall& call : calls) {
        Call(call.id, call.value);
        EXPECT_EQ(BarPosition(), call.expectedBar) << call.id << " " << call.value;
    }
}

TEST_F(PatchCallBackTest, ProgressWithoutAFileCountChangesNothing) {
    progress_.SetStep(1, 4);
    Call(6, 0);
    Call(5, 16384);
    EXPECT_EQ(BarPosition(), 100);
}

TEST_F(PatchCallBackTest, TheCodePageQuestionIsAnsweredWithAnsi) {
    EXPECT_STREQ(static_cast<const char*>(PatchCallBack(12, nullptr)), "ANSI");
    EXPECT_STREQ(static_cast<const char*>(PatchCallBack(99, nullptr)), "");
}

class PatchCallBackErrorTest : public InstallationTest {};

// The library's text follows a sentence that says what to do; a changed game file is named in it.
TEST_F(PatchCallBackErrorTest, AnErrorTextFollowsTheSentenceThatSaysWhatToDo) {
    const struct {
        std::string text;
        std::wstring shown;
    } cases[] = {
        {"a.txt: patch file is corrupt (body)", L"PatchErrorDetail [a.txt: patch file is corrupt (body)]"},
        {"Data\\units.txt: old file differs", L"OldFileDiffers [Data\\units.txt]"},
        {"Maps\\a.map: old file is missing", L"OldFileDiffers [Maps\\a.map]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MessageBoxWatcher watcher;
        std::string text = c.text;
        ApplyReport report;
        CollectPatchCallBackErrors(&report.libraryErrors);
        EXPECT_STREQ(static_cast<const char*>(PatchCallBack(4, text.data())), "");
        CollectPatchCallBackErrors(nullptr);
        EXPECT_TRUE(MessageBoxes(watcher).empty()) << "shown while the library runs";
        ShowApplyReport(report);
        const auto boxes = MessageBoxes(watcher);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, kWindowCaption);
        EXPECT_EQ(boxes[0].text, c.shown);
        EXPECT_FALSE(boxes[0].hasOwner);
        EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    }
}

}  // namespace
