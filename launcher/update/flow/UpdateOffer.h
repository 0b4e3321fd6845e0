#pragma once
// What the update check tells the player before asking: the version the run leads to, how much it
// downloads on the way, and the publisher's notes in the player's language. One run may take several
// updates in a row (each list's "@to" names the version whose list comes next), so an offer sums the lists
// of the whole way. Platform-free.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/list/PatchList.h"

struct UpdateOffer {
    std::string toVersion;       // the version the last list leads to; empty when it names none
    uint64_t downloadBytes = 0;  // the files of every list on the way
    size_t steps = 0;            // the lists on the way
    std::string notes;           // UTF-8: each list's notes in the player's language, a blank line between
};

// The most updates one run takes in a row, and looks ahead for the question.
constexpr size_t kMaxUpdatesInARun = 8;
// The notes the question shows, at most; longer notes end in "...".
constexpr size_t kMaxNoteLinesShown = 24;

// Adds the next list of the way.
void AddToOffer(UpdateOffer& offer, const PatchList& list, const std::string& language);
// The files a list downloads, in bytes.
uint64_t DownloadBytes(const PatchList& list);
// A size as the player reads it: "512 bytes", "340 KB", "12.3 MB", "1.5 GB" (1 KB = 1024 bytes; one
// decimal from MB on, rounded up so that a size is never shown smaller than it is).
std::string SizeText(uint64_t bytes);
