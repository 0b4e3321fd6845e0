// The menu strip's slide: every offset of both directions and the tick on which the arrows change.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/ui/SlideMath.h"

namespace {

constexpr int kWidth = 655;  // the outer panel's width

// The inner panel's left edge after each of the 42 moves, on to the second page and back to the first.
const std::vector<int> kToSecondPage = {-10,  -56,  -101, -143, -183, -221, -257, -291, -323, -353, -381,
                                        -408, -433, -456, -477, -497, -516, -533, -549, -563, -576, -588,
                                        -599, -609, -618, -626, -632, -638, -644, -648, -652, -655, -658,
                                        -660, -661, -662, -663, -664, -664, -664, -664, -665};
const std::vector<int> kToFirstPage = {-655, -609, -564, -522, -482, -444, -408, -374, -342, -312, -284,
                                       -257, -232, -209, -188, -168, -149, -132, -116, -102, -89,  -77,
                                       -66,  -56,  -47,  -39,  -33,  -27,  -21,  -17,  -13,  -10,  -7,
                                       -5,   -4,   -3,   -2,   -1,   -1,   -1,   -1,   0};

struct SlideRun {
    std::vector<int> offsets;  // one per move
    int finishingTick = -1;    // index of the tick that ended the slide
};

// Ticks until the slide has ended, recording the moves.
SlideRun TickUntilFinished(SlideMotion& motion) {
    SlideRun run;
    for (int tick = 0; tick < 100; ++tick) {
        const SlideTick result = motion.Tick(kWidth);
        if (result.moved) run.offsets.push_back(result.offset);
        if (result.finished) {
            EXPECT_FALSE(result.moved);
            run.finishingTick = tick;
            break;
        }
    }
    return run;
}

TEST(SlideOffset, EveryMoveOfBothDirections) {
    ASSERT_EQ(kToSecondPage.size(), kLastSlideStep + 1);
    ASSERT_EQ(kToFirstPage.size(), kLastSlideStep + 1);
    for (unsigned step = 0; step <= kLastSlideStep; ++step) {
        EXPECT_EQ(SlideOffset(step, -1, kWidth), kToSecondPage[step]) << "step " << step;
        EXPECT_EQ(SlideOffset(step, 1, kWidth), kToFirstPage[step]) << "step " << step;
    }
}

TEST(SlideMotion, StartsOnTheFirstPageWithOnlyTheRightArrow) {
    SlideMotion motion;
    EXPECT_FALSE(motion.Sliding());
    EXPECT_EQ(motion.Direction(), 1);
    EXPECT_FALSE(motion.LeftArrowEnabled());
    EXPECT_TRUE(motion.RightArrowEnabled());
    const SlideTick idle = motion.Tick(kWidth);  // the timer runs all the time; at rest nothing happens
    EXPECT_FALSE(idle.moved);
    EXPECT_FALSE(idle.finished);
    EXPECT_FALSE(motion.Start(1));  // the first page is already shown
    EXPECT_FALSE(motion.Sliding());
}

TEST(SlideMotion, ThereAndBackGivesBothSequencesAndFinishesOneTickAfterTheLastMove) {
    SlideMotion motion;
    ASSERT_TRUE(motion.Start(-1));
    EXPECT_FALSE(motion.Start(-1));  // ignored during the slide
    EXPECT_FALSE(motion.Start(1));   // also the other way
    SlideRun there = TickUntilFinished(motion);
    EXPECT_EQ(there.offsets, kToSecondPage);
    EXPECT_EQ(there.finishingTick, static_cast<int>(kLastSlideStep) + 1);
    EXPECT_FALSE(motion.Sliding());
    EXPECT_EQ(motion.Step(), 0u);
    EXPECT_TRUE(motion.LeftArrowEnabled());
    EXPECT_FALSE(motion.RightArrowEnabled());

    EXPECT_FALSE(motion.Start(-1));  // the second page is already shown
    ASSERT_TRUE(motion.Start(1));
    SlideRun back = TickUntilFinished(motion);
    EXPECT_EQ(back.offsets, kToFirstPage);
    EXPECT_EQ(back.finishingTick, static_cast<int>(kLastSlideStep) + 1);
    EXPECT_FALSE(motion.LeftArrowEnabled());
    EXPECT_TRUE(motion.RightArrowEnabled());
}

TEST(SlideMotion, ArrowsKeepTheirStateUntilTheFinishingTick) {
    SlideMotion motion;
    ASSERT_TRUE(motion.Start(-1));
    for (unsigned move = 0; move <= kLastSlideStep; ++move) {
        const SlideTick tick = motion.Tick(kWidth);
        ASSERT_TRUE(tick.moved);
        ASSERT_FALSE(tick.finished);
        EXPECT_TRUE(motion.Sliding()) << "move " << move;
    }
    EXPECT_EQ(motion.Step(), kLastSlideStep + 1);
    const SlideTick last = motion.Tick(kWidth);
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(motion.Sliding());
}

}  // namespace
