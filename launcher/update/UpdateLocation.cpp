/*
 * Builds patch list names and locations from SKU, language and version, and classifies locations
 * as URLs or FTP URLs by a case-insensitive look at their start.
 */
#include "launcher/update/UpdateLocation.h"

#include <cstdio>

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || LowerAscii(text[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

std::string PatchListFileName(const std::string& sku, const std::string& language, const std::string& version) {
    std::string name = sku + "_" + language + "_" + version + ".patchinfo";
    // The whole name is lowered: "Game", "English", "106" gives "game_english_106.patchinfo".
    for (char& c : name) c = LowerAscii(c);
    return name;
}

std::string PatchListLocation(const std::string& base, const std::string& sku, const std::string& language,
                              const std::string& version) {
    return base + "/" + PatchListFileName(sku, language, version);
}

bool IsUrlLocation(const std::string& location) {
    // A colon at index 3 or 4 counts as the end of a scheme, as in "ftp:" or "http:"; "https" is
    // longer and is matched by name.
    if (location.size() > 3 && location[3] == ':') return true;
    if (location.size() > 4 && location[4] == ':') return true;
    return StartsWithNoCase(location, "https://");
}

bool IsFtpLocation(const std::string& location) {
    return StartsWithNoCase(location, "ftp://");
}

std::string WithRequestSuffix(const std::string& url, uint32_t tick) {
    if (IsFtpLocation(url)) return url;
    char value[16] = {};
    std::snprintf(value, sizeof value, "%x", static_cast<unsigned>(tick));
    // The tick is written in hex, so tick 255 gives "?value=ff" and the query differs from one
    // tick to the next; FTP URLs get no query.
    return url + "?value=" + value;
}
