// The record of the lists that left the installed version unchanged: every one of the installed version,
// at most kMaxRefusedLists, the oldest dropped first, and none of another version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/flow/RefusedUpdate.h"

namespace {

// A digest made of one repeated hexadecimal digit.
std::string Digest(char digit) {
    return std::string(64, digit);
}

TEST(RefusedUpdate, TheRecordReadsBackAsWritten) {
    const RefusedLists lists{"1.1", {Digest('a'), Digest('b')}};
    EXPECT_EQ(RefusedListsText(lists), "1.1:" + Digest('a') + "," + Digest('b'));
    const auto parsed = ParseRefusedLists(RefusedListsText(lists), "1.2");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, "1.1");
    EXPECT_EQ(parsed->digests, lists.digests);
}

TEST(RefusedUpdate, TextsAreReadByTheirForm) {
    const struct {
        const char* name;
        std::string text;
        bool read;
        std::string version;
        std::vector<std::string> digests;
    } cases[] = {
        {"one bare digest, as written before", Digest('c'), true, "1.0", {Digest('c')}},
        {"a version with no digests", "1.0:", true, "1.0", {}},
        {"digests that are none are left out",
         "1.0:xyz," + Digest('d') + ",," + Digest('E'),
         true,
         "1.0",
         {Digest('d')}},
        {"no version", ":" + Digest('a'), false, "", {}},
        {"neither form", "something else", false, "", {}},
        {"an upper-case bare digest", Digest('F'), false, "", {}},
        {"empty", "", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseRefusedLists(c.text, "1.0");
        ASSERT_EQ(parsed.has_value(), c.read);
        if (!parsed) continue;
        EXPECT_EQ(parsed->version, c.version);
        EXPECT_EQ(parsed->digests, c.digests);
    }
}

TEST(RefusedUpdate, ARecordRefusesItsListsAtItsVersionOnly) {
    const RefusedLists lists{"1.1", {Digest('a'), Digest('b')}};
    EXPECT_TRUE(RefusesList(lists, Digest('a'), "1.1"));
    EXPECT_TRUE(RefusesList(lists, Digest('b'), "1.1"));
    EXPECT_FALSE(RefusesList(lists, Digest('c'), "1.1"));
    EXPECT_FALSE(RefusesList(lists, Digest('a'), "1.2"));
    EXPECT_FALSE(RefusesList(lists, "", "1.1"));
}

// Two refused lists in turn: the second does not make the first eligible again.
TEST(RefusedUpdate, EachRefusedListIsKept) {
    RefusedLists lists = WithRefusedList(std::nullopt, Digest('a'), "1.1");
    lists = WithRefusedList(lists, Digest('b'), "1.1");
    EXPECT_TRUE(RefusesList(lists, Digest('a'), "1.1"));
    EXPECT_TRUE(RefusesList(lists, Digest('b'), "1.1"));
    lists = WithRefusedList(lists, Digest('a'), "1.1");
    EXPECT_EQ(lists.digests, (std::vector<std::string>{Digest('a'), Digest('b')})) << "a digest was added twice";
}

TEST(RefusedUpdate, TheOldestIsDroppedBeyondTheBound) {
    const std::string digits = "0123456789";
    RefusedLists lists;
    for (size_t i = 0; i <= kMaxRefusedLists; ++i) lists = WithRefusedList(lists, Digest(digits[i]), "1.1");
    ASSERT_EQ(lists.digests.size(), kMaxRefusedLists);
    EXPECT_FALSE(RefusesList(lists, Digest('0'), "1.1"));
    for (size_t i = 1; i <= kMaxRefusedLists; ++i) EXPECT_TRUE(RefusesList(lists, Digest(digits[i]), "1.1")) << i;
    EXPECT_EQ(lists.digests.front(), Digest('1'));
}

TEST(RefusedUpdate, ARefusalAtAnotherVersionStartsANewRecord) {
    const RefusedLists old{"1.0", {Digest('a'), Digest('b')}};
    const RefusedLists lists = WithRefusedList(old, Digest('c'), "1.1");
    EXPECT_EQ(lists.version, "1.1");
    EXPECT_EQ(lists.digests, std::vector<std::string>{Digest('c')});
}

TEST(RefusedUpdate, WhatIsNoDigestIsNotRecorded) {
    const RefusedLists lists = WithRefusedList(std::nullopt, "not a digest", "1.1");
    EXPECT_EQ(lists.version, "1.1");
    EXPECT_TRUE(lists.digests.empty());
}

}  // namespace
