/*
 * Turns a commit's list of moves into journal text and back. JournalText writes the header line,
 * one "<kind letter> <path>" line per entry and an "end" line, each ending in CR LF. ParseJournal
 * checks the ending first, then the header, then each line, and on Damaged it leaves behind the
 * entries read before the bad line.
 */
#include "patchkit/PatchJournal.h"

#include "patchkit/PatchFormat.h"

namespace {

const char kHeader[] = "patchw32 journal 1";
const char kEnd[] = "end";
const char kLineEnd[] = "\r\n";

}  // namespace

std::string JournalText(const std::vector<JournalEntry>& entries) {
    std::string text = std::string(kHeader) + kLineEnd;
    // The kind's char value is its letter, so Replace of "Data\a" gives "S Data\a" then CR LF.
    for (const JournalEntry& entry : entries) text += char(entry.kind) + (" " + entry.path + kLineEnd);
    return text + kEnd + kLineEnd;
}

JournalState ParseJournal(const std::string& text, std::vector<JournalEntry>& entries) {
    entries.clear();
    // Without its last line the journal was not all written, and nothing is moved before it is.
    const std::string ending = std::string(kLineEnd) + kEnd + kLineEnd;
    if (text.size() < ending.size() || text.compare(text.size() - ending.size(), ending.size(), ending) != 0)
        return JournalState::Unfinished;
    size_t at = text.find(kLineEnd);
    if (text.substr(0, at) != kHeader) return JournalState::Damaged;
    // With no entries, the text is the header, CR LF, then "end" and CR LF, and last equals the
    // position just past the header's CR LF, so the loop never runs.
    const size_t last = text.size() - ending.size() + 2;  // where the "end" line starts
    for (at += 2; at < last;) {
        // Never misses: the CR LF that ends the last entry is the one at last - 2.
        const size_t end = text.find(kLineEnd, at);
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        // A line shorter than three bytes or with no space after its letter gets kind 0 and is
        // Damaged; an empty path is caught this way too.
        const char kind = line.size() > 2 && line[1] == ' ' ? line[0] : 0;
        if ((kind != 'S' && kind != 'A' && kind != 'D') || !IsSafePatchPath(line.substr(2)))
            return JournalState::Damaged;
        entries.push_back(JournalEntry{MoveKind(kind), line.substr(2)});
    }
    return JournalState::Complete;
}
