#pragma once
// Reads one remote or local file at a time for the update, through the transport that Protocol.h chooses
// for each location (a URL through its own WinINet session, anything else as a local file in binary mode);
// the fetcher keeps the transport while the locations it opens stay of one protocol. Every failure of open,
// read or close sets an error flag that stays set for the fetcher's life.
#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/update/fetch/Protocol.h"
#include "launcher/update/fetch/Transport.h"

// Request options of the patch files: reuse the connection, keep the answer out of the cache, binary
// transfer, and passive FTP (servers behind firewalls refuse active mode).
constexpr DWORD kPatchFileRequest = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE |
                                    INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_PASSIVE;
// Request options of the patch list: as above, but always from the origin server.
constexpr DWORD kPatchListRequest =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_PASSIVE;

class PatchFetcher {
public:
    explicit PatchFetcher(DWORD urlRequestFlags = kPatchFileRequest);
    PatchFetcher(const PatchFetcher&) = delete;
    PatchFetcher& operator=(const PatchFetcher&) = delete;
    ~PatchFetcher();

    bool Open(const std::string& location);
    // Opens a patch file of size bytes for the bytes from offset on (HTTP(S) "Range", FTP "REST", a seek
    // in a local file); startsAt tells where the data that Read delivers starts: offset, or 0 when the
    // server answered with the whole file. The length the source announces must be the listed one.
    FileAnswer OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt);
    // A receive that waits longer than this fails (as far as the platform honours it).
    void SetReceiveTimeout(DWORD milliseconds);
    // From another thread: closes the open source so that a read that waits on it ends, and makes every
    // later open or read fail.
    void Abort();
    uint32_t Read(void* buffer, uint32_t count);  // 0 at the end of the data or on an error
    void Close();
    bool Failed() const { return status_.Failed(); }
    // The system error of the first failure (0 for none): a URL that the server itself refused, as an FTP
    // server refuses a missing file, differs from a connection that failed.
    DWORD FirstError() const { return status_.FirstError(); }
    // Whether the first failure was the server saying it has no such file (::ServerRefused).
    bool ServerRefused() const { return ::ServerRefused(status_); }
    // The HTTP status of the last location that Open opened; 0 for other kinds and before any. A server
    // answers a missing file with a page of its own, which Open reads like any other.
    DWORD OpenedHttpStatus() const { return openedHttpStatus_; }
    const FetchStatus& Status() const { return status_; }

private:
    // The transport for location, made anew when the last one read another protocol.
    Transport* TransportFor(const std::string& location);

    const DWORD requestFlags_;
    DWORD receiveTimeoutMs_ = 0;
    FetchStatus status_;
    Protocol protocol_ = Protocol::LocalFolder;
    std::unique_ptr<Transport> transport_;  // replaced on the reading thread only, under the lock
    CRITICAL_SECTION transportLock_;        // transport_ between its replacement and Abort
    DWORD openedHttpStatus_ = 0;
};

enum class FetchResult { Fetched, OpenFailed, ReadFailed, TooLarge };

// After an open of location failed: whether that says the source has no such file (a missing local file, a
// server refusing the name) rather than that the connection failed. The one rule of "missing" for every
// fetch of the update (Protocol.h).
bool SaysNoSuchFile(const PatchFetcher& fetcher, const std::string& location);
// After an open that got an answer: whether the answer itself said there is no such file (an HTTP 404 page).
bool AnswerSaysNoSuchFile(const PatchFetcher& fetcher);
bool AnswerIsTheFile(const PatchFetcher& fetcher);

// The whole content of location into bytes, at most maxBytes of it.
FetchResult FetchAll(PatchFetcher& fetcher, const std::string& location, size_t maxBytes, std::vector<uint8_t>& bytes);
