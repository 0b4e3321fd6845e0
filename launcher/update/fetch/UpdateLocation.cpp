#include "launcher/update/fetch/UpdateLocation.h"

#include "base/AsciiCase.h"

#include <cctype>
#include <cstdio>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || AsciiLower(text[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

std::string PatchListFileName(const std::string& sku, const std::string& language, const std::string& version) {
    std::string name = sku + "_" + language + "_" + version + ".patchinfo";
    for (char& c : name) c = AsciiLower(c);
    return name;
}

std::string PatchListLocation(const std::string& base, const std::string& sku, const std::string& language,
                              const std::string& version) {
    return LocationInBase(base, PatchListFileName(sku, language, version));
}

std::string LocationInBase(const std::string& base, const std::string& name) {
    size_t end = base.size();
    while (end > 0 && (base[end - 1] == '/' || base[end - 1] == '\\')) --end;
    return base.substr(0, end) + "/" + name;
}

bool IsUrlLocation(const std::string& location) {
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
    return url + "?value=" + value;
}

int FtpReplyCode(const std::string& response) {
    int code = 0;
    size_t start = 0;
    while (start < response.size()) {
        size_t end = response.find('\n', start);
        if (end == std::string::npos) end = response.size();
        const std::string line = response.substr(start, end - start);
        const bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                            std::isdigit(static_cast<unsigned char>(line[1])) &&
                            std::isdigit(static_cast<unsigned char>(line[2]));
        // A final line has a blank (or nothing) after its code; "550-" continues the answer.
        if (digits && (line.size() == 3 || line[3] == ' ' || line[3] == '\r'))
            code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        start = end + 1;
    }
    return code;
}
