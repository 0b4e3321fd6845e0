#pragma once
// The one place that knows the update's protocols: which transport reads a location, whether a location is
// a URL, which schemes a mirror may name, how a request escapes the caches on its way, and what says that a
// source has no such file. A new protocol is a row here and a transport beside it. The rules are
// platform-free (Protocol.cpp); making a transport and reading the system's errors is the Win32 half
// (ProtocolWin.cpp). All texts are 8-bit.
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/update/fetch/Transport.h"

enum class Protocol {
    Http,         // "http://" and "https://" (and any other URL: WinINet decides what it can open)
    Ftp,          // "ftp://"
    LocalFolder,  // anything that is not a URL: a path
};

// A URL has ':' as its fourth or fifth character (after "ftp" or "http"), or starts with "https://" in
// any case; anything else is a local path.
bool IsUrlLocation(const std::string& location);
Protocol ProtocolOf(const std::string& location);

// Whether a mirror's base may be text: "http://", "https://" or "ftp://" in any case, followed by more.
bool IsMirrorScheme(const std::string& text);

// The request for a list at a URL: "?value=<tick in lower-case hex>" makes every request differ, so no
// cache between us and an HTTP server answers it. FTP has no caches and no query part (the suffix would
// name another file), so ftp:// locations are requested as they are.
std::string WithRequestSuffix(const std::string& url, uint32_t tick);
// How a document at location is requested so that no cache answers: a URL with its suffix
// (WithRequestSuffix), a local path as it is.
std::string UncachedRequest(const std::string& location, uint32_t tick);

// The transport that reads locations of protocol: it records its failures in status (which outlives it)
// and asks with the request flags given (the WinINet options; PatchFetcher.h names the update's two).
std::unique_ptr<Transport> MakeTransport(Protocol protocol, FetchStatus& status, uint32_t requestFlags,
                                         uint32_t receiveTimeoutMs);

// The rule of "missing" for every fetch of the update, in its three forms:
// whether the status's first failure was the source saying it has no such file (a missing local file or
// folder, WinINet's "item not found", an FTP server's 550); its other refusals ("try later", "busy") are
// failures of the connection, not answers;
bool ServerRefused(const FetchStatus& status);
// after an open of location failed: whether that says the source has no such file rather than that the
// connection failed (a local path that cannot be opened has no such file);
bool SaysNoSuchFile(const FetchStatus& status, const std::string& location);
// whether a source that answered with a page of its own said by it that it has no such file (HTTP 404).
bool AnswerSaysNoSuchFile(uint32_t openedHttpStatus);
// Whether an answer that opened carries the file asked for: no HTTP status at all (FTP, a local file) or
// a 2xx one; anything else is a page of the server's own, never a document or a signature.
bool AnswerIsTheFile(uint32_t openedHttpStatus);
