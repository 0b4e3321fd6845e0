#pragma once
// The one face every way of reading the update's files shows the fetcher: a whole document or the rest of a
// patch file, read in pieces, closed, or aborted from another thread. One implementation per protocol
// (HttpTransportWin, FtpTransportWin, LocalFolderTransportWin); Protocol.h chooses among them. A transport
// records its failures in the FetchStatus that the fetcher hands it, so that the first failure outlives
// the transport. Platform-free.
#include <atomic>
#include <cstdint>
#include <string>

// How a patch file answered its request (PatchFetcher::OpenFile).
enum class FileAnswer {
    Opened,     // open; the data starts at the offset it reports
    StartOver,  // the rest could not be had as asked (416, a wrong Content-Range): ask for the whole file
    NotThere,   // the server or the folder has no such file (404, FTP 550, no such local file)
    WrongFile,  // the source holds a file of another length: never the listed one
    Failed,     // the connection or the server failed: worth another try later
};

// What one fetcher keeps across every transport it reads through: the first failure (the system's error
// and, for a server that answered in words, its reply code) and whether it was aborted. Abort may come from
// any thread; the rest belongs to the thread that reads.
class FetchStatus {
public:
    void Fail(uint32_t error, int serverReply) {
        if (!failed_) {
            firstError_ = error;
            serverReply_ = serverReply;
        }
        failed_ = true;
    }
    bool Failed() const { return failed_; }
    uint32_t FirstError() const { return firstError_; }
    int ServerReply() const { return serverReply_; }  // 0 when the first failure carried none
    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }

private:
    bool failed_ = false;
    uint32_t firstError_ = 0;
    int serverReply_ = 0;
    std::atomic<bool> aborted_{false};
};

class Transport {
public:
    virtual ~Transport() = default;
    // Opens location whole; false on failure, which is in the status.
    virtual bool Open(const std::string& location) = 0;
    // The HTTP status of the answer that the last Open got; 0 for a source that has none.
    virtual uint32_t OpenedHttpStatus() const { return 0; }
    // Opens a file of size bytes for the bytes from offset on; startsAt is where the data that Read
    // delivers starts (offset, or 0 for the whole file). See PatchFetcher::OpenFile.
    virtual FileAnswer OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;  // 0 at the end of the data or on an error
    virtual void Close() = 0;
    // From another thread, after the status was marked aborted: ends what a read may be waiting on.
    virtual void Abort() = 0;
    // For the receives of this transport's later requests (as far as the platform honours it).
    virtual void SetReceiveTimeout(uint32_t milliseconds) = 0;
};
