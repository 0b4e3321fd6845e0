// The update helper's choice between starting the launcher copy directly and through the elevation prompt.
#include <gtest/gtest.h>

#include "support/CopyStart.h"

namespace {

TEST(CopyStart, ElevatesOnlyATokenThatCanGainRights) {
    // In these rows only the filtered administrator and the standard user expect Elevated. The XP
    // row with the filtered administrator's second and third values still expects Direct, and
    // every row whose last value is true expects Direct.
    const struct {
        const char* name;
        TokenFacts facts;
        CopyStart expected;
    } cases[] = {
        {"XP administrator", {5, false, ElevationDefault, false}, CopyStart::Direct},
        {"XP with elevation facts", {5, true, ElevationLimited, false}, CopyStart::Direct},
        {"Vista token without answers", {6, false, ElevationDefault, false}, CopyStart::Direct},
        {"filtered administrator", {6, true, ElevationLimited, false}, CopyStart::Elevated},
        {"elevated administrator", {6, true, ElevationFull, true}, CopyStart::Direct},
        {"administrator with prompts off", {10, true, ElevationDefault, true}, CopyStart::Direct},
        {"standard user", {10, true, ElevationDefault, false}, CopyStart::Elevated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseCopyStart(c.facts), c.expected);
    }
}

}  // namespace
