// Checks of how a started program ended and what it showed.
#include "tests/e2e/ScenarioChecks.h"

namespace {

void ExpectEndedBy(const ProgramOutcome& outcome, int exitCode) {
    // EXPECT rather than ASSERT lets all three facts be reported for one run.
    EXPECT_TRUE(outcome.started) << "the program could not be started (error " << outcome.startError << ")";
    EXPECT_FALSE(outcome.timedOut) << "the program did not end and was killed";
    EXPECT_EQ(outcome.exitCode, exitCode);
}

}  // namespace

void ExpectQuietEnd(const ProgramOutcome& outcome, int exitCode) {
    ExpectEndedBy(outcome, exitCode);
    // Each box becomes its own failure, so every unexpected message is listed.
    for (const SeenBox& box : outcome.boxes)
        ADD_FAILURE() << "unexpected message: " << box.caption << " / " << box.text;
}

void ExpectOneMessage(const ProgramOutcome& outcome, const std::wstring& caption, const std::wstring& text,
                      int exitCode) {
    ExpectEndedBy(outcome, exitCode);
    // Only one box matching exactly in both caption and text counts as a match.
    const bool onlyThat =
        outcome.boxes.size() == 1 && outcome.boxes[0].caption == caption && outcome.boxes[0].text == text;
    EXPECT_TRUE(onlyThat) << "expected only the message: " << caption << " / " << text;
    if (onlyThat) return;
    // On a mismatch every box seen is listed, so an extra or differently worded message shows up.
    for (const SeenBox& box : outcome.boxes) ADD_FAILURE() << "message: " << box.caption << " / " << box.text;
}
