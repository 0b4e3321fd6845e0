#include "launcher/update/fetch/HttpTransportWin.h"

#include <cstdlib>

#include "launcher/update/fetch/ContentRange.h"
#include "launcher/update/fetch/Protocol.h"

namespace {

constexpr DWORD kRangeNotSatisfiable = 416;  // not among the status names of every SDK's wininet.h

// A text header of the answer; empty when it has none.
std::string QueryHeader(HINTERNET request, DWORD which) {
    char text[256] = {};
    DWORD length = sizeof text - 1;
    if (!HttpQueryInfoA(request, which, text, &length, nullptr)) return {};
    return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

DWORD QueryStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) return 0;
    return status;
}

// The announced length, or -1 when there is none or it is not a number.
int64_t ContentLength(HINTERNET request) {
    const std::string text = QueryHeader(request, HTTP_QUERY_CONTENT_LENGTH);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return -1;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// What the answer to a request for the bytes from offset on of a file of size bytes means.
FileAnswer Judge(HINTERNET request, uint64_t offset, uint64_t size, uint64_t& startsAt) {
    const DWORD status = QueryStatus(request);
    const int64_t length = ContentLength(request);
    if (status == HTTP_STATUS_OK) {
        // The whole file, also when only the rest was asked for: a server without ranges.
        return length < 0 || static_cast<uint64_t>(length) == size ? FileAnswer::Opened : FileAnswer::WrongFile;
    }
    if (status == HTTP_STATUS_PARTIAL_CONTENT && offset != 0) {
        const bool exact = ContentRangeMatches(QueryHeader(request, HTTP_QUERY_CONTENT_RANGE), offset, size) &&
                           (length < 0 || static_cast<uint64_t>(length) == size - offset);
        if (exact) startsAt = offset;
        return exact ? FileAnswer::Opened : FileAnswer::StartOver;
    }
    if (status == kRangeNotSatisfiable && offset != 0) return FileAnswer::StartOver;
    // The server's answer about this file: asking again changes nothing.
    if (status >= 400 && status < 500) return FileAnswer::NotThere;
    return FileAnswer::Failed;
}

}  // namespace

bool HttpTransport::Open(const std::string& location) {
    HINTERNET request = OpenUrl(location, std::string());
    openedStatus_ = request ? QueryStatus(request) : 0;
    return request != nullptr;
}

FileAnswer HttpTransport::OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) {
    const std::string range = offset != 0 ? RangeRequestHeader(offset) : std::string();
    HINTERNET request = OpenUrl(location, range);
    if (!request) return ServerRefused(status_) ? FileAnswer::NotThere : FileAnswer::Failed;
    if (status_.Aborted()) {
        Close();
        return FileAnswer::Failed;
    }
    ApplyReceiveTimeout(request);
    const FileAnswer answer = Judge(request, offset, size, startsAt);
    if (answer != FileAnswer::Opened) Close();
    return answer;
}
