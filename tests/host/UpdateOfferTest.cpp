// What the update question says: the size in the unit a player reads, and the offer summed over the lists
// of one run with the notes of the player's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "launcher/update/flow/UpdateOffer.h"

namespace {

TEST(UpdateOffer, SizesAreNeverShownSmallerThanTheyAre) {
    const struct {
        uint64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {340 * 1024, "340 KB"},
        {1024 * 1024, "1.0 MB"},
        {1024 * 1024 + 1, "1.1 MB"},
        {12 * 1024 * 1024 + 300 * 1024, "12.3 MB"},
        {1024ull * 1024 * 1024 * 3 / 2, "1.5 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.shown) << c.bytes;
}

PatchList ListTo(const std::string& version, int32_t patchBytes, const std::string& englishNotes) {
    PatchList list;
    list.claims.toVersion = version;
    PatchEntry patch;
    patch.op = OpPatch;
    patch.size = patchBytes;
    PatchEntry self;
    self.op = OpPatchSelf;  // downloads nothing, whatever its size says
    self.size = 99;
    list.entries = {self, patch};
    size_t start = 0;
    while (!englishNotes.empty() && start <= englishNotes.size()) {
        const size_t end = std::min(englishNotes.find('\n', start), englishNotes.size());
        list.claims.notes.push_back({"english", englishNotes.substr(start, end - start)});
        start = end + 1;
    }
    list.claims.notes.push_back({"german", "nur deutsch"});
    return list;
}

TEST(UpdateOffer, SumsTheWayAndKeepsEachListsNotes) {
    UpdateOffer offer;
    AddToOffer(offer, ListTo("1.2", 1000, "First"), "english");
    AddToOffer(offer, ListTo("1.3", 2500, "Second\nmore"), "english");
    AddToOffer(offer, ListTo("", 500, ""), "english");  // the last list names no version
    EXPECT_EQ(offer.steps, 3u);
    EXPECT_EQ(offer.downloadBytes, 4000u);
    EXPECT_EQ(offer.toVersion, "");
    EXPECT_EQ(offer.notes, "First\n\nSecond\nmore");

    UpdateOffer german;
    AddToOffer(german, ListTo("1.2", 1000, "First"), "german");
    EXPECT_EQ(german.toVersion, "1.2");
    EXPECT_EQ(german.notes, "nur deutsch");
}

TEST(UpdateOffer, LongNotesAreCut) {
    std::string notes;
    for (size_t i = 0; i < kMaxNoteLinesShown + 10; ++i) notes += (i ? "\n" : "") + std::to_string(i);
    UpdateOffer offer;
    AddToOffer(offer, ListTo("1.2", 1, notes), "english");
    AddToOffer(offer, ListTo("1.3", 1, "never shown"), "english");
    size_t lines = 1;
    for (char c : offer.notes) lines += c == '\n';
    EXPECT_EQ(lines, kMaxNoteLinesShown + 1);  // the lines shown, then "..."
    EXPECT_EQ(offer.notes.substr(offer.notes.size() - 4), "\n...");
    EXPECT_EQ(offer.notes.find("never"), std::string::npos);
}

}  // namespace
