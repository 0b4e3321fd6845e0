/*
 * Builds the update question's summary one list at a time. AddToOffer counts the step, takes the
 * newest target version, adds the list's download size and appends its notes within
 * kMaxNoteLinesShown. SizeText formats sizes for the question and the log.
 */
#include "launcher/update/flow/UpdateOffer.h"

#include <cstdio>

#include "launcher/update/list/PatchListText.h"

namespace {

size_t LineCount(const std::string& text) {
    // Empty text has no lines. Otherwise there is one more line than line breaks, so "a\n" counts
    // 2.
    if (text.empty()) return 0;
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// The first lines of text, up to limit, and "..." when some were left out.
std::string FirstLines(const std::string& text, size_t limit) {
    // With limit 2, "a\nb\nc" gives "a\nb\n...". Text with fewer line breaks than limit comes back
    // whole, and limit 0 gives only "...".
    size_t end = 0;
    for (size_t line = 0; line < limit; ++line) {
        end = text.find('\n', end);
        if (end == std::string::npos) return text;
        ++end;
    }
    return text.substr(0, end) + "...";
}

}  // namespace

// Only entries whose op is downloaded and whose size is positive are counted.
uint64_t DownloadBytes(const PatchList& list) {
    uint64_t bytes = 0;
    for (const PatchEntry& entry : list.entries)
        if (IsDownloaded(entry.op) && entry.size > 0) bytes += static_cast<uint64_t>(entry.size);
    return bytes;
}

void AddToOffer(UpdateOffer& offer, const PatchList& list, const std::string& language) {
    ++offer.steps;
    // Overwritten by each list, so the last list added names the version the offer leads to.
    offer.toVersion = list.claims.toVersion;
    offer.downloadBytes += DownloadBytes(list);
    const std::string notes = NotesInLanguage(list.claims, language);
    if (notes.empty()) return;
    const size_t shown = LineCount(offer.notes);
    if (shown >= kMaxNoteLinesShown) return;
    if (!offer.notes.empty()) offer.notes += "\n\n";
    // The blank line between notes counts as one line. With 10 lines shown, 13 more are allowed,
    // and with 23 shown only "..." is added.
    offer.notes += FirstLines(notes, kMaxNoteLinesShown - (shown == 0 ? 0 : shown + 1));
}

std::string SizeText(uint64_t bytes) {
    constexpr uint64_t kKilo = 1024;
    char text[32];
    if (bytes < kKilo) {
        std::snprintf(text, sizeof text, "%u bytes", static_cast<unsigned>(bytes));
        return text;
    }
    if (bytes < kKilo * kKilo) {
        // Rounded up to whole KB, so 1025 bytes shows as "2 KB".
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + kKilo - 1) / kKilo));
        return text;
    }
    const char* unit = bytes < kKilo * kKilo * kKilo ? "MB" : "GB";
    const uint64_t scale = bytes < kKilo * kKilo * kKilo ? kKilo * kKilo : kKilo * kKilo * kKilo;
    // Tenths of the unit, rounded up.
    const uint64_t tenths = (bytes * 10 + scale - 1) / scale;
    // For example, 1048577 bytes gives 11 tenths and "1.1 MB". Every size from 1 GiB up is shown
    // in GB.
    std::snprintf(text, sizeof text, "%llu.%u %s", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned>(tenths % 10), unit);
    return text;
}
