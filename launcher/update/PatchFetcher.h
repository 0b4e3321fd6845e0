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

class PatchFetcher {
public:
    explicit PatchFetcher(DWORD urlRequestFlags = kPatchFileRequest);
    PatchFetcher(const PatchFetcher&) = delete;
    PatchFetcher& operator=(const PatchFetcher&) = delete;
    ~PatchFetcher();

    bool Open(const std::string& location);
    uint32_t Read(void* buffer, uint32_t count);  // 0 at the end of the data or on an error
    void Close();
    bool Failed() const { return failed_; }
    // The system error of the first failure (0 for none): a URL that the server itself refused, as an FTP
    // server refuses a missing file, differs from a connection that failed.
    DWORD FirstError() const { return firstError_; }
    // Whether the first failure was the server saying it has no such file; an FTP server's other error
    // replies ("try later", "busy") are failures of the connection, not answers.
    bool ServerRefused() const;

private:
    void Fail(DWORD error);

    DWORD requestFlags_;
    HINTERNET session_ = nullptr;
    HINTERNET url_ = nullptr;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool failed_ = false;
    DWORD firstError_ = 0;
    int ftpReply_ = 0;  // the FTP server's reply code with the first failure, 0 for none
};

enum class FetchResult { Fetched, OpenFailed, ReadFailed, TooLarge };

// The whole content of location into bytes, at most maxBytes of it.
FetchResult FetchAll(PatchFetcher& fetcher, const std::string& location, size_t maxBytes, std::vector<uint8_t>& bytes);
