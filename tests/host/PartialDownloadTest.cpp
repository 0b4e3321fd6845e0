// The rules of a download that continues where it stopped: the record that binds a partial file to its
// entry, where the transfer continues, the answer a resumed request accepts, and the waits of the retries.
#include <gtest/gtest.h>

#include "launcher/update/fetch/ContentRange.h"
#include "launcher/update/download/PartialRecord.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/download/RetryPolicy.h"
#include "launcher/update/progress/TransferRate.h"

namespace {

// Both entries share size and hash, but only the first has a SHA-256, so even a verified list must
// bind the second one another way.
PatchList TwoEntryList(bool verified) {
    PatchList list;
    list.verified = verified;
    list.digest = std::string(64, 'a');
    PatchEntry first;
    first.name = "one.ivp";
    first.size = 100;
    first.hash = 0x1234abcd;
    first.sha256 = std::string(64, '1');
    PatchEntry second = first;
    second.name = "two.ivp";
    second.sha256.clear();
    list.entries = {first, second};
    return list;
}

// In the list form, the entry's place, hash in hex and name follow the list digest, so the same
// entry under another digest gets a different binding.
TEST(PartialBinding, AVerifiedListBindsBySha256AndAnyOtherByTheListDigestAndPlace) {
    const PatchList signed_ = TwoEntryList(true);
    EXPECT_EQ(PartialBinding(signed_, 0), "sha256 " + std::string(64, '1'));
    EXPECT_EQ(PartialBinding(signed_, 1), "list " + std::string(64, 'a') + " 1 1234abcd two.ivp");
    const PatchList unsigned_ = TwoEntryList(false);
    EXPECT_EQ(PartialBinding(unsigned_, 0), "list " + std::string(64, 'a') + " 0 1234abcd one.ivp");
    PatchList other = unsigned_;
    other.digest = std::string(64, 'b');
    EXPECT_NE(PartialBinding(other, 0), PartialBinding(unsigned_, 0));
}

// The record is three newline-ended lines: the "ivl3 partial 1" header, the binding, and "size"
// with a decimal count.
TEST(PartialRecordText, RoundTrips) {
    const PartialRecord record{"sha256 " + std::string(64, 'f'), 1500000000ull};
    const std::string text = FormatPartialRecord(record);
    EXPECT_EQ(text, "ivl3 partial 1\nsha256 " + std::string(64, 'f') + "\nsize 1500000000\n");
    const auto back = ParsePartialRecord(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->binding, record.binding);
    EXPECT_EQ(back->size, record.size);
}

// Refused, in turn: an empty text, missing lines, another version, an empty binding, no final
// newline, a sign, stray characters, an empty size, an extra line, and a size beyond 64 bits.
TEST(PartialRecordText, RefusesEverythingElse) {
    const char* const bad[] = {
        "",
        "ivl3 partial 1\n",
        "ivl3 partial 2\nsha256 ab\nsize 10\n",
        "ivl3 partial 1\n\nsize 10\n",
        "ivl3 partial 1\nsha256 ab\nsize 10",
        "ivl3 partial 1\nsha256 ab\nsize -10\n",
        "ivl3 partial 1\nsha256 ab\nsize 1x\n",
        "ivl3 partial 1\nsha256 ab\nsize \n",
        "ivl3 partial 1\nsha256 ab\nsize 10\nmore\n",
        "ivl3 partial 1\nsha256 ab\nsize 99999999999999999999\n",
    };
    for (const char* text : bad) EXPECT_FALSE(ParsePartialRecord(text).has_value()) << text;
}

// part is the bytes already on disk, size is the entry's listed size, and offset is where the
// transfer is expected to continue.
struct ResumeCase {
    uint64_t part;
    uint64_t size;
    uint64_t offset;
};

// The offset is the part rounded down to whole blocks, for example 3*block+5 gives 3*block; a part
// that reaches the end goes back one block so the last block is fetched again, and a part longer
// than the entry starts over at 0.
TEST(ResumeOffset, ContinuesAtTheLastWholeHashBlockBeforeTheEnd) {
    const uint64_t block = kPatchHashBlock;
    const ResumeCase cases[] = {
        {0, 100000, 0},
        {block - 1, 100000, 0},
        {block, 100000, block},
        {3 * block + 5, 100000, 3 * block},
        {100000, 100000, 6 * block},  // complete but unchecked: the last block again
        {100001, 100000, 0},          // longer than the entry: start over
        {2 * block, 2 * block, block},
        {5, 0, 0},
        {0, 0, 0},
    };
    for (const ResumeCase& c : cases) EXPECT_EQ(ResumeOffset(c.part, c.size), c.offset) << c.part << " of " << c.size;
}

TEST(ContentRange, OnlyTheExactRestOfAFileOfTheListedSizeMatches) {
    EXPECT_TRUE(ContentRangeMatches("bytes 16384-99999/100000", 16384, 100000));
    EXPECT_FALSE(ContentRangeMatches("bytes 16385-99999/100000", 16384, 100000));
    EXPECT_FALSE(ContentRangeMatches("bytes 16384-99998/100000", 16384, 100000));
    EXPECT_FALSE(ContentRangeMatches("bytes 16384-99999/*", 16384, 100000));
    EXPECT_FALSE(ContentRangeMatches("bytes 16384-100000/100001", 16384, 100000));
    EXPECT_FALSE(ContentRangeMatches("", 16384, 100000));
    EXPECT_FALSE(ContentRangeMatches("bytes */100000", 100000, 100000));
    EXPECT_EQ(RangeRequestHeader(16384), "Range: bytes=16384-\r\n");
}

// The wait is base * 2^(attempt-1): attempt 5 with base 1000 gives 16 * 1000 = 16000, and attempt
// 3 with base 100 gives 400.
TEST(RetryPolicy, WaitsDoubleFromTheBase) {
    EXPECT_EQ(RetryDelayMs(1, 1000), 1000u);
    EXPECT_EQ(RetryDelayMs(2, 1000), 2000u);
    EXPECT_EQ(RetryDelayMs(5, 1000), 16000u);
    EXPECT_EQ(RetryDelayMs(3, 100), 400u);
}

// A null, empty or non-numeric text, or one not below the default, leaves the default; small
// values are raised to 100 ms, so "5" gives 100.
TEST(RetryPolicy, ATestMayOnlyShortenTheTimes) {
    EXPECT_EQ(ShortenedStallTimeoutMs(nullptr), kStallTimeoutMs);
    EXPECT_EQ(ShortenedStallTimeoutMs(""), kStallTimeoutMs);
    EXPECT_EQ(ShortenedStallTimeoutMs("2000"), 2000u);
    EXPECT_EQ(ShortenedStallTimeoutMs("5"), 100u);
    EXPECT_EQ(ShortenedStallTimeoutMs("90000"), kStallTimeoutMs);
    EXPECT_EQ(ShortenedStallTimeoutMs("2s"), kStallTimeoutMs);
    EXPECT_EQ(ShortenedRetryBaseMs("200"), 200u);
    EXPECT_EQ(ShortenedRetryBaseMs("5000"), kRetryBaseMs);
}

}  // namespace

namespace {

// Samples are (bytes, milliseconds). The first two are only 200 ms apart; the third, 1000 ms after
// the first, gives 100000 bytes per second, and 1000000 bytes left at that rate take 10 seconds.
TEST(TransferRate, IsUnknownUntilTwoSamplesHalfASecondApart) {
    TransferRate rate;
    rate.Sample(0, 1000);
    rate.Sample(50000, 1200);
    EXPECT_FALSE(rate.Known());
    rate.Sample(100000, 2000);
    ASSERT_TRUE(rate.Known());
    EXPECT_DOUBLE_EQ(rate.BytesPerSecond(), 100000.0);
    EXPECT_EQ(rate.SecondsLeft(100000, 1100000), 10u);
}

// The tick count starts 4096 ms before it wraps to zero, so elapsed time must come from the
// unsigned difference; one slow second moves the rate only part of the way toward 10000.
TEST(TransferRate, FollowsAChangeSmoothly) {
    TransferRate rate;
    uint64_t bytes = 0;
    uint32_t now = 0xFFFFF000u;  // across the wrap of the tick count
    rate.Sample(bytes, now);
    for (int i = 0; i < 20; ++i) rate.Sample(bytes += 100000, now += 1000);  // 100 KB/s for 20 s
    EXPECT_NEAR(rate.BytesPerSecond(), 100000.0, 1.0);
    rate.Sample(bytes += 10000, now += 1000);  // one slow second
    EXPECT_GT(rate.BytesPerSecond(), 60000.0);
    EXPECT_LT(rate.BytesPerSecond(), 90000.0);
    for (int i = 0; i < 20; ++i) rate.Sample(bytes += 10000, now += 1000);
    EXPECT_NEAR(rate.BytesPerSecond(), 10000.0, 100.0);
}

// A byte count below the last one starts a new baseline; a rate that is not known yet gives
// 0xFFFFFFFF seconds left.
TEST(TransferRate, BytesThatGoBackStartANewBaseline) {
    TransferRate rate;
    rate.Sample(500000, 0);
    rate.Sample(700000, 1000);
    ASSERT_TRUE(rate.Known());
    rate.Sample(0, 1500);       // the file started over
    rate.Sample(100000, 2500);  // 100 KB in a second, not a count that went below zero
    EXPECT_GT(rate.BytesPerSecond(), 100000.0);
    EXPECT_LT(rate.BytesPerSecond(), 200000.0);
    EXPECT_EQ(TransferRate().SecondsLeft(0, 100), 0xFFFFFFFFu);
}

}  // namespace
