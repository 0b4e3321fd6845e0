#include "launcher/update/progress/UpdateLog.h"

namespace {

// Where the user information of a location ends: the "@" before the host, if the authority (up to the
// first "/", "?" or "#" after "://") holds one; the last one counts, as a password may hold "@".
size_t UserInfoEnd(const std::string& text, size_t authorityStart) {
    const size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    const size_t end = authorityEnd == std::string::npos ? text.size() : authorityEnd;
    const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    return at != std::string::npos && at >= authorityStart && at < end ? at + 1 : std::string::npos;
}

}  // namespace

std::string LoggableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t scheme = text.find("://", from);
        if (scheme == std::string::npos) break;
        const size_t authority = scheme + 3;
        out.append(text, from, authority - from);
        const size_t hostStart = UserInfoEnd(text, authority);
        from = hostStart == std::string::npos ? authority : hostStart;
    }
    out.append(text, from, std::string::npos);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

UpdateLogPlace ChooseUpdateLogPlace(bool elevated, int elevationType) {
    constexpr int kElevationFull = 2;  // TokenElevationTypeFull: the elevated half of a split token
    return elevated && elevationType == kElevationFull ? UpdateLogPlace::InstallationLogs
                                                       : UpdateLogPlace::TemporaryFolder;
}
