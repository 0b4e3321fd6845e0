#pragma once
// One file from a live update server (http://, https://, ftp://) into a file of the build machine, through
// libcurl, for patchpublish --check-url. Every request is bounded: in bytes by the caller, in time by the
// size it may take. Certificates are always verified; no other scheme is followed, redirects included.
// Build machine only.
#include <cstdint>
#include <filesystem>
#include <string>

enum class UrlAnswer {
    Fetched,      // the file's bytes (or, for a range, the bytes from the offset on), within the bound
    NotThere,     // the server says it has no such file: HTTP 404 or 410, FTP 550
    Refused,      // any other answer than a file: an HTTP error status (403, 500 ...), another FTP refusal
    TooLarge,     // more bytes than the bound
    Unreachable,  // no connection, a transfer cut off or too slow, a certificate that does not verify
};

struct UrlReply {
    UrlAnswer answer = UrlAnswer::Unreachable;
    // The HTTP status, or the FTP server's last reply code; 0 when none came.
    long status = 0;
    // libcurl's own words for what failed; empty for a file fetched.
    std::string error;
};

// Fetches url into `into` (created or truncated): at most maxBytes bytes; from offset `rangeFrom` on when it
// is not 0 ("Range: bytes=N-", FTP "REST N"), as a launcher continues a cut download. A server that ignores
// the range answers with the whole file and status 200. Only a Fetched answer leaves the file; every other
// answer removes it.
UrlReply FetchUrl(const std::string& url, uint64_t maxBytes, const std::filesystem::path& into, uint64_t rangeFrom = 0);

// The answer in words for a message: "HTTP 404", "FTP reply 550", or the error of a failed connection.
std::string DescribeReply(const std::string& url, const UrlReply& reply);
