#pragma once
// Reads one remote or local file at a time for the update: a URL through its own WinINet session (user
// agent "qv_rts_launcher", the system's proxy settings), anything else as a local file in binary mode.
// Every failure of open, read or close sets an error flag that stays set for the fetcher's life.
#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Request options of the patch files: reuse the connection, keep the answer out of the cache, binary
// transfer, and passive FTP (servers behind firewalls refuse active mode).
constexpr DWORD kPatchFileRequest = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE |
                                    INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_PASSIVE;
// Request options of the patch list: as above, but always from the origin server.
constexpr DWORD kPatchListRequest =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_PASSIVE;

// How a patch file answered its request (PatchFetcher::OpenFile).
enum class FileAnswer {
    Opened,     // open; the data starts at the offset it reports
    StartOver,  // the rest could not be had as asked (416, a wrong Content-Range): ask for the whole file
    NotThere,   // the server or the folder has no such file (404, FTP 550, no such local file)
    WrongFile,  // the source holds a file of another length: never the listed one
    Failed,     // the connection or the server failed: worth another try later
};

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
    bool Failed() const { return failed_; }
    // The system error of the first failure (0 for none): a URL that the server itself refused, as an FTP
    // server refuses a missing file, differs from a connection that failed.
    DWORD FirstError() const { return firstError_; }
    // Whether the first failure was the server saying it has no such file; an FTP server's other error
    // replies ("try later", "busy") are failures of the connection, not answers.
    bool ServerRefused() const;
    // The HTTP status of the last location that Open opened; 0 for other kinds and before any. A server
    // answers a missing file with a page of its own, which Open reads like any other.
    DWORD OpenedHttpStatus() const { return openedHttpStatus_; }

private:
    void TakeNetworkHandles(HINTERNET& url, HINTERNET& connection);
    void Fail(DWORD error);
    FileAnswer OpenHttpFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt);
    FileAnswer OpenFtpFileAt(const std::string& location, uint64_t offset);
    FileAnswer OpenLocalFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt);
    HINTERNET CurrentUrl();
    void ApplyReceiveTimeout(HINTERNET handle);

    DWORD requestFlags_;
    HINTERNET session_ = nullptr;
    HINTERNET url_ = nullptr;
    HINTERNET ftpConnection_ = nullptr;  // the FTP connection of a file opened after "REST"
    CRITICAL_SECTION handles_;           // url_ and ftpConnection_ between a read and Abort
    volatile LONG aborted_ = 0;
    DWORD receiveTimeoutMs_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool failed_ = false;
    DWORD firstError_ = 0;
    int ftpReply_ = 0;  // the FTP server's reply code with the first failure, 0 for none
    DWORD openedHttpStatus_ = 0;
};

enum class FetchResult { Fetched, OpenFailed, ReadFailed, TooLarge };

// After an open of location failed: whether that says the source has no such file (a missing local file, a
// server refusing the name) rather than that the connection failed. The one rule of "missing" for every
// fetch of the update.
bool SaysNoSuchFile(const PatchFetcher& fetcher, const std::string& location);

// The whole content of location into bytes, at most maxBytes of it.
FetchResult FetchAll(PatchFetcher& fetcher, const std::string& location, size_t maxBytes, std::vector<uint8_t>& bytes);
