/*
 * Turns the refused-list record into its registry text and back, and decides whether a digest is
 * refused and how the record grows, with no platform calls. The Windows side only stores and reads
 * the text made here. A record keeps one version, and each function compares it with the installed
 * version it is given.
 */
#include "launcher/update/flow/RefusedUpdate.h"

#include <algorithm>

namespace {

// The length of a SHA-256 digest written in hexadecimal.
constexpr size_t kDigestChars = 64;

// Upper-case digits fail, so a digest is stored only in lower case.
bool IsDigest(const std::string& text) {
    return text.size() == kDigestChars && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string RefusedListsText(const RefusedLists& lists) {
    std::string text = lists.version + ":";
    for (size_t i = 0; i < lists.digests.size(); ++i) {
        if (i > 0) text += ',';
        text += lists.digests[i];
    }
    return text;
}

std::optional<RefusedLists> ParseRefusedLists(const std::string& text, const std::string& installedVersion) {
    if (IsDigest(text)) return RefusedLists{installedVersion, {text}};
    // A colon at position 0 would leave the record with no version.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    RefusedLists lists{text.substr(0, colon), {}};
    // "<=" reads the empty segment after the colon or after a trailing comma and then skips it.
    // For example, "1.1:" gives version "1.1" with no digests.
    for (size_t start = colon + 1; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string digest = text.substr(start, end - start);
        if (IsDigest(digest)) lists.digests.push_back(digest);
        start = end + 1;
    }
    return lists;
}

// An empty digest is never refused. Versions are compared as exact strings, so "1.1" and "1.10"
// differ.
bool RefusesList(const RefusedLists& lists, const std::string& digest, const std::string& installedVersion) {
    return !digest.empty() && lists.version == installedVersion &&
           std::find(lists.digests.begin(), lists.digests.end(), digest) != lists.digests.end();
}

RefusedLists WithRefusedList(std::optional<RefusedLists> lists, const std::string& digest,
                             const std::string& installedVersion) {
    // The reset happens first, so a duplicate or invalid digest still returns a record reset to
    // the installed version.
    if (!lists || lists->version != installedVersion) lists = RefusedLists{installedVersion, {}};
    if (!IsDigest(digest) || RefusesList(*lists, digest, installedVersion)) return *lists;
    lists->digests.push_back(digest);
    // Keeps the newest kMaxRefusedLists at the end: with 9 digests, the first one is erased.
    if (lists->digests.size() > kMaxRefusedLists)
        lists->digests.erase(lists->digests.begin(), lists->digests.end() - kMaxRefusedLists);
    return *lists;
}
