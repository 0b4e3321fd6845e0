/*
 * Decides from a location's text alone whether it is a URL and which protocol reads it, which
 * schemes a mirror base may name, and how a list request is varied so that caches miss; all
 * matching is ASCII case-insensitive against lower-case prefixes.
 */
#include "launcher/update/fetch/Protocol.h"

#include <cstdio>

#include "base/AsciiCase.h"

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    // Only the text is lowered, so each prefix must be lower case; a text shorter than the prefix
    // fails.
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || AsciiLower(text[i]) != prefix[i]) return false;
    return true;
}

// The schemes of the protocols that read a URL, lower case, and the protocol of each.
struct Scheme {
    const char* prefix;
    Protocol protocol;
};
constexpr Scheme kSchemes[] = {
    {"http://", Protocol::Http},
    {"https://", Protocol::Http},
    {"ftp://", Protocol::Ftp},
};

}  // namespace

bool IsUrlLocation(const std::string& location) {
    if (location.size() > 3 && location[3] == ':') return true;
    if (location.size() > 4 && location[4] == ':') return true;
    return StartsWithNoCase(location, "https://");
}

Protocol ProtocolOf(const std::string& location) {
    if (!IsUrlLocation(location)) return Protocol::LocalFolder;
    for (const Scheme& scheme : kSchemes)
        if (StartsWithNoCase(location, scheme.prefix)) return scheme.protocol;
    // A URL with no listed scheme still goes to the HTTP transport.
    return Protocol::Http;
}

bool IsMirrorScheme(const std::string& text) {
    for (const Scheme& scheme : kSchemes) {
        const std::string prefix = scheme.prefix;
        if (text.size() > prefix.size() && StartsWithNoCase(text, scheme.prefix)) return true;
    }
    return false;
}

std::string WithRequestSuffix(const std::string& url, uint32_t tick) {
    if (ProtocolOf(url) == Protocol::Ftp) return url;
    char value[16] = {};
    // Lower-case hex of the tick, at most 8 digits: a tick of 255 gives "?value=ff".
    std::snprintf(value, sizeof value, "%x", static_cast<unsigned>(tick));
    return url + "?value=" + value;
}

std::string UncachedRequest(const std::string& location, uint32_t tick) {
    return IsUrlLocation(location) ? WithRequestSuffix(location, tick) : location;
}
