// The progress window's arithmetic: kilobyte texts, bar position, time estimate and the step bar.
#include <gtest/gtest.h>

#include "launcher/update/progress/ProgressMath.h"

namespace {

TEST(ByteProgress, HalfWayShowsKilobytesAndEstimatesTheElapsedTimeAgain) {
    const ByteProgress p = ComputeByteProgress(1536, 3072, 125000);
    EXPECT_TRUE(p.changes);
    EXPECT_EQ(p.doneKilobytes, "1.5");
    EXPECT_EQ(p.totalKilobytes, "3.0");
    EXPECT_EQ(p.position, 500);
    EXPECT_FALSE(p.clearTime);
    ASSERT_TRUE(p.showTime);
    EXPECT_EQ(p.minutes, 2u);  // 125 s remain, as long as it took so far
    EXPECT_EQ(p.seconds, 5u);
}

TEST(ByteProgress, NothingDoneSetsTheBarToZeroAndKeepsTheTime) {
    const ByteProgress p = ComputeByteProgress(0, 3072, 5000);
    EXPECT_TRUE(p.changes);
    EXPECT_EQ(p.doneKilobytes, "0.0");
    EXPECT_EQ(p.position, 0);
    EXPECT_FALSE(p.showTime);
    EXPECT_FALSE(p.clearTime);
}

TEST(ByteProgress, ATotalOfZeroChangesNothing) {
    const ByteProgress p = ComputeByteProgress(100, 0, 5000);
    EXPECT_FALSE(p.changes);
    EXPECT_FALSE(p.showTime);
    EXPECT_FALSE(p.clearTime);
}

TEST(ByteProgress, MoreThanTheTotalFillsTheBarAndClearsTheTime) {
    const ByteProgress p = ComputeByteProgress(4000, 3072, 5000);
    EXPECT_EQ(p.position, 1000);
    EXPECT_TRUE(p.clearTime);
    EXPECT_FALSE(p.showTime);
}

TEST(ByteProgress, ExactlyDoneKeepsTheLastEstimate) {
    const ByteProgress p = ComputeByteProgress(3072, 3072, 5000);
    EXPECT_EQ(p.position, 1000);
    EXPECT_FALSE(p.clearTime);
    EXPECT_FALSE(p.showTime);
}

TEST(ByteProgress, PositionAndSecondsAreTruncated) {
    // 1 of 3 bytes: 333.3 per mille; 2 bytes left at 1 byte per 999 ms is 1.998 s.
    const ByteProgress p = ComputeByteProgress(1, 3, 999);
    EXPECT_EQ(p.position, 333);
    EXPECT_EQ(p.minutes, 0u);
    EXPECT_EQ(p.seconds, 1u);
}

TEST(ByteProgress, AHugeEstimateStaysInRange) {
    const ByteProgress p = ComputeByteProgress(1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ASSERT_TRUE(p.showTime);
    EXPECT_EQ(p.minutes, 0xFFFFFFFFu / 60);
    EXPECT_EQ(p.seconds, 0xFFFFFFFFu % 60);
    EXPECT_EQ(p.totalKilobytes, "4194304.0");
}

TEST(StepPercent, OnlyOneToNinetyNineMovesWithinTheStep) {
    struct Case {
        int current, percent, expected;
    };
    const Case cases[] = {{237, 40, 240}, {237, 0, 237},  {237, 100, 237}, {237, 150, 237}, {237, -5, 237},
                          {237, 1, 201},  {237, 99, 299}, {0, 50, 50},     {300, 20, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " + " << c.percent);
        EXPECT_EQ(StepPercentPosition(c.current, c.percent), c.expected);
    }
}

}  // namespace
