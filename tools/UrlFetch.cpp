#include "tools/UrlFetch.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <system_error>

#include "base/AsciiCase.h"
#include "launcher/update/fetch/Protocol.h"

namespace {

// What the server may take to answer at all, and the slowest transfer that still counts as one.
constexpr long kConnectSeconds = 20;
constexpr long kStalledSeconds = 30;
// The whole request: a minute, plus one second for every 128 KB it may carry (a 2 GB patch file over a
// slow line still completes; a server that trickles bytes forever does not hold the check).
constexpr uint64_t kBaseSeconds = 60;
constexpr uint64_t kBytesPerSecond = 128 * 1024;
// An error page is read only this far: its words are not needed, only its status.
constexpr uint64_t kMaxErrorPageBytes = 64 * 1024;

struct Sink {
    CURL* curl = nullptr;
    bool http = false;
    std::FILE* file = nullptr;
    uint64_t written = 0;
    uint64_t maxBytes = 0;
    uint64_t discarded = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

bool SuccessStatus(bool http, long status) {
    return !http || status == 200 || status == 206;
}

size_t Write(char* data, size_t size, size_t count, void* context) {
    Sink& sink = *static_cast<Sink*>(context);
    const size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
    if (!SuccessStatus(sink.http, status)) {
        // An error page: only how it ends matters, so it is dropped, and cut short when it is long.
        sink.discarded += bytes;
        return sink.discarded > kMaxErrorPageBytes ? 0 : bytes;
    }
    if (sink.written + bytes > sink.maxBytes) {
        sink.tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, sink.file) != bytes) {
        sink.writeFailed = true;
        return 0;
    }
    sink.written += bytes;
    return bytes;
}

void InitializeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class EasyHandle {
public:
    EasyHandle() : curl_(curl_easy_init()) {}
    ~EasyHandle() {
        if (curl_) curl_easy_cleanup(curl_);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* Get() const { return curl_; }

private:
    CURL* curl_;
};

UrlReply Finish(UrlReply reply, const std::filesystem::path& into) {
    if (reply.answer != UrlAnswer::Fetched) {
        std::error_code ignored;
        std::filesystem::remove(into, ignored);
    }
    return reply;
}

}  // namespace

UrlReply FetchUrl(const std::string& url, uint64_t maxBytes, const std::filesystem::path& into, uint64_t rangeFrom) {
    InitializeOnce();
    UrlReply reply;
    EasyHandle easy;
    if (!easy.Get()) {
        reply.error = "libcurl could not start";
        return reply;
    }
    std::FILE* file = std::fopen(into.c_str(), "wb");
    if (!file) {
        reply.error = "cannot write " + into.string();
        return reply;
    }
    Sink sink{easy.Get(), ProtocolOf(url) != Protocol::Ftp, file, 0, maxBytes};
    CURL* curl = easy.Get();
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string range = std::to_string(rangeFrom) + "-";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only what a launcher requests: the server cannot send the check to a file:// or any other scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    // A secure request is never followed to a plain one (WinINet refuses that redirect too).
    const bool secure = url.size() >= 8 && EqualIgnoringAsciiCase(url.substr(0, 8), "https://");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Peer and host verification stay at libcurl's default, on: a certificate error fails the request.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(kBaseSeconds + maxBytes / kBytesPerSecond));
    // A size the server announces beyond the bound ends the request before any byte; an FTP server
    // announces the whole file's size even for its rest, which the write bound takes care of instead.
    if (rangeFrom == 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "patchpublish --check-url");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (rangeFrom != 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    const CURLcode result = curl_easy_perform(curl);
    const bool closed = std::fclose(file) == 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);

    if (sink.http && reply.status != 0 && !SuccessStatus(true, reply.status)) {
        reply.answer = reply.status == 404 || reply.status == 410 ? UrlAnswer::NotThere : UrlAnswer::Refused;
        return Finish(reply, into);
    }
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        reply.answer = UrlAnswer::TooLarge;
        return Finish(reply, into);
    }
    if (sink.writeFailed || !closed) {
        reply.error = "cannot write " + into.string();
        return Finish(reply, into);
    }
    if (result == CURLE_OK) {
        reply.answer = UrlAnswer::Fetched;
        return reply;
    }
    reply.error = errorText[0] ? errorText : curl_easy_strerror(result);
    if (result == CURLE_REMOTE_FILE_NOT_FOUND)
        reply.answer = UrlAnswer::NotThere;
    else if (!sink.http && reply.status >= 400)
        reply.answer = UrlAnswer::Refused;  // an FTP server that answered, with a refusal other than 550
    return Finish(reply, into);
}

std::string DescribeReply(const std::string& url, const UrlReply& reply) {
    const bool ftp = ProtocolOf(url) == Protocol::Ftp;
    switch (reply.answer) {
    case UrlAnswer::Fetched: return ftp ? "fetched" : "HTTP " + std::to_string(reply.status);
    case UrlAnswer::TooLarge: return "larger than it may be";
    case UrlAnswer::NotThere:
    case UrlAnswer::Refused:
        if (ftp)
            return "FTP reply " + std::to_string(reply.status) + (reply.error.empty() ? "" : " (" + reply.error + ")");
        return "HTTP " + std::to_string(reply.status);
    case UrlAnswer::Unreachable: break;
    }
    return "no answer: " + reply.error;
}
