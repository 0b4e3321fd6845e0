/*
 * Fetches a location either as a URL, through one WinINet session for HTTP, HTTPS and FTP, or as a
 * local file, and reads it chunk by chunk. The first error is kept, and it makes every later Open
 * and OpenFile fail. Abort may run on another thread, so url_ and ftpConnection_ are set or taken
 * only under the handles_ lock; Abort never touches file_. FetchAll drives Open, Read and Close
 * for a whole document up to a size limit.
 */
#include "launcher/update/fetch/PatchFetcher.h"

#include <cstdlib>

#include "launcher/config/TextConversion.h"
#include "launcher/update/fetch/ContentRange.h"
#include "launcher/update/fetch/UpdateLocation.h"

// The session takes the system's proxy settings. If it cannot be opened, the error is recorded and
// every Open and OpenFile then fails at once.
PatchFetcher::PatchFetcher(DWORD urlRequestFlags) : requestFlags_(urlRequestFlags) {
    InitializeCriticalSection(&handles_);
    session_ = InternetOpenW(L"qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session_) Fail(GetLastError());
}

// Request handles are closed before the session they came from, and the lock is deleted last
// because Close uses it.
PatchFetcher::~PatchFetcher() {
    Close();
    if (session_) InternetCloseHandle(session_);
    DeleteCriticalSection(&handles_);
}

namespace {

DWORD QueryStatus(HINTERNET request);

// The server's own answer that WinINet kept for this thread with its last extended error.
std::string LastServerResponse() {
    char text[1024] = {};
    DWORD error = 0;
    DWORD length = sizeof text;
    if (!InternetGetLastResponseInfoA(&error, text, &length)) return {};
    return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

}  // namespace

// Only the first error is kept. Its FTP reply is read at once, while it is still this thread's
// last server answer.
void PatchFetcher::Fail(DWORD error) {
    if (!failed_) {
        firstError_ = error ? error : ERROR_GEN_FAILURE;
        if (firstError_ == ERROR_INTERNET_EXTENDED_ERROR) ftpReply_ = FtpReplyCode(LastServerResponse());
    }
    failed_ = true;
}

// Judges the first error alone. An FTP answer "550 No such file" means no such file, while a "421"
// answer does not; for URLs and local paths, the not-found errors count.
bool PatchFetcher::ServerRefused() const {
    if (firstError_ == ERROR_INTERNET_EXTENDED_ERROR) return ftpReply_ == kFtpFileNotFound;
    return firstError_ == ERROR_INTERNET_ITEM_NOT_FOUND || firstError_ == ERROR_FILE_NOT_FOUND ||
           firstError_ == ERROR_PATH_NOT_FOUND;
}

bool PatchFetcher::Open(const std::string& location) {
    // A recorded error or an abort ends every further attempt here.
    if (failed_ || aborted_) return false;
    Close();
    openedHttpStatus_ = 0;
    if (IsUrlLocation(location)) {
        HINTERNET url = InternetOpenUrlA(session_, location.c_str(), nullptr, 0, requestFlags_, 0);
        if (!url) Fail(GetLastError());
        openedHttpStatus_ = url && !IsFtpLocation(location) ? QueryStatus(url) : 0;
        // The handle is published under the lock so that Abort, on another thread, can take and
        // close it.
        EnterCriticalSection(&handles_);
        url_ = url;
        LeaveCriticalSection(&handles_);
        return url != nullptr;
    }
    file_ = CreateFileW(ToWide(location).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) Fail(GetLastError());
    return file_ != INVALID_HANDLE_VALUE;
}

HINTERNET PatchFetcher::CurrentUrl() {
    EnterCriticalSection(&handles_);
    HINTERNET url = url_;
    LeaveCriticalSection(&handles_);
    return url;
}

uint32_t PatchFetcher::Read(void* buffer, uint32_t count) {
    DWORD read = 0;
    BOOL ok = FALSE;
    // The handle is read once: Abort may close it while the read waits, which ends the read.
    HINTERNET url = CurrentUrl();
    // Abort is checked first, and a URL handle wins over a file handle. A successful read of 0
    // bytes is the end of the data.
    if (aborted_)
        SetLastError(ERROR_OPERATION_ABORTED);
    else if (url)
        ok = InternetReadFile(url, buffer, count, &read);
    else if (file_ != INVALID_HANDLE_VALUE)
        ok = ReadFile(file_, buffer, count, &read, nullptr);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    // A failed read also returns 0, so callers tell it apart from the end by Failed().
    if (!ok) {
        Fail(GetLastError());
        return 0;
    }
    return read;
}

// The open transfer's handles, taken from the fetcher under its lock: whoever takes them closes them.
void PatchFetcher::TakeNetworkHandles(HINTERNET& url, HINTERNET& connection) {
    EnterCriticalSection(&handles_);
    url = url_;
    connection = ftpConnection_;
    url_ = nullptr;
    ftpConnection_ = nullptr;
    LeaveCriticalSection(&handles_);
}

// The request is closed before its FTP connection, and errors from these closes are recorded like
// any other.
void PatchFetcher::Close() {
    HINTERNET url = nullptr, connection = nullptr;
    TakeNetworkHandles(url, connection);
    if (url && !InternetCloseHandle(url)) Fail(GetLastError());
    if (connection && !InternetCloseHandle(connection)) Fail(GetLastError());
    if (file_ != INVALID_HANDLE_VALUE && !CloseHandle(file_)) Fail(GetLastError());
    file_ = INVALID_HANDLE_VALUE;
}

void PatchFetcher::Abort() {
    // The flag is set before the handles are taken, so an opener that publishes a handle later
    // sees it and closes that handle itself. Errors from these closes are not recorded.
    InterlockedExchange(&aborted_, 1);
    HINTERNET url = nullptr, connection = nullptr;
    TakeNetworkHandles(url, connection);
    if (url) InternetCloseHandle(url);
    if (connection) InternetCloseHandle(connection);
}

void PatchFetcher::SetReceiveTimeout(DWORD milliseconds) {
    receiveTimeoutMs_ = milliseconds;
    if (session_) ApplyReceiveTimeout(session_);
}

// On the session for the requests it opens, and again on each request, since not every WinINet takes it
// over from the session.
void PatchFetcher::ApplyReceiveTimeout(HINTERNET handle) {
    if (receiveTimeoutMs_ == 0 || !handle) return;
    DWORD ms = receiveTimeoutMs_;
    InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
    InternetSetOptionW(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &ms, sizeof ms);
}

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
    // At most 18 digits keep strtoll inside 64 bits. "1024" gives 1024, while "" or "12a" gives
    // -1, which the judging reads as no announced length.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return -1;
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

FileAnswer PatchFetcher::OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) {
    // startsAt is zeroed first; only the local path, an exact 206 answer and the FTP REST path set
    // it to offset.
    startsAt = 0;
    if (failed_ || aborted_) return FileAnswer::Failed;
    Close();
    if (!IsUrlLocation(location)) return OpenLocalFile(location, offset, size, startsAt);
    if (IsFtpLocation(location)) {
        if (offset == 0) {
            if (Open(location)) return FileAnswer::Opened;
            return ServerRefused() ? FileAnswer::NotThere : FileAnswer::Failed;
        }
        startsAt = offset;
        return OpenFtpFileAt(location, offset);
    }
    return OpenHttpFile(location, offset, size, startsAt);
}

FileAnswer PatchFetcher::OpenHttpFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) {
    // With offset 4096 the request carries "Range: bytes=4096-\r\n"; the length -1 tells WinINet
    // that the header text ends at its terminating zero.
    const std::string range = offset != 0 ? RangeRequestHeader(offset) : std::string();
    HINTERNET url = InternetOpenUrlA(session_, location.c_str(), range.empty() ? nullptr : range.c_str(),
                                     range.empty() ? 0 : static_cast<DWORD>(-1), requestFlags_, 0);
    if (!url) {
        Fail(GetLastError());
        return ServerRefused() ? FileAnswer::NotThere : FileAnswer::Failed;
    }
    EnterCriticalSection(&handles_);
    url_ = url;
    LeaveCriticalSection(&handles_);
    // Checked after publishing: an Abort that ran between the open and the publish found no handle
    // to close, so this closes it.
    if (aborted_) {
        Close();
        return FileAnswer::Failed;
    }
    ApplyReceiveTimeout(url);

    const DWORD status = QueryStatus(url);
    const int64_t length = ContentLength(url);
    FileAnswer answer = FileAnswer::Failed;
    // Example with size 1000 and offset 400: a 206 with "bytes 400-999/1000" and length 600 opens
    // at 400, and a 206 ending "/1200" starts over. A 200 with length 1000 opens at 0, but with
    // length 900 it is WrongFile. 416 starts over, 404 is NotThere, and 500 or a 206 at offset 0
    // is Failed.
    if (status == HTTP_STATUS_OK) {
        // The whole file, also when only the rest was asked for: a server without ranges.
        answer = length < 0 || static_cast<uint64_t>(length) == size ? FileAnswer::Opened : FileAnswer::WrongFile;
    } else if (status == HTTP_STATUS_PARTIAL_CONTENT && offset != 0) {
        const bool exact = ContentRangeMatches(QueryHeader(url, HTTP_QUERY_CONTENT_RANGE), offset, size) &&
                           (length < 0 || static_cast<uint64_t>(length) == size - offset);
        answer = exact ? FileAnswer::Opened : FileAnswer::StartOver;
        if (exact) startsAt = offset;
    } else if (status == kRangeNotSatisfiable && offset != 0) {
        answer = FileAnswer::StartOver;
    } else if (status >= 400 && status < 500) {
        answer = FileAnswer::NotThere;  // the server's answer about this file: asking again changes nothing
    }
    if (answer != FileAnswer::Opened) Close();
    return answer;
}

FileAnswer PatchFetcher::OpenFtpFileAt(const std::string& location, uint64_t offset) {
    char host[256] = {};
    char user[128] = {};
    char password[128] = {};
    char path[2048] = {};
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof user;
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof password;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    // A location that does not fit these buffers gives StartOver, not Failed: only the resume is
    // lost.
    if (!InternetCrackUrlA(location.c_str(), 0, 0, &parts)) return FileAnswer::StartOver;

    // Passive mode. An empty user or password is passed as null, leaving the login to WinINet's
    // defaults.
    HINTERNET connection =
        InternetConnectA(session_, host, parts.nPort, user[0] ? user : nullptr, password[0] ? password : nullptr,
                         INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
    if (!connection) {
        Fail(GetLastError());
        return FileAnswer::Failed;
    }
    EnterCriticalSection(&handles_);
    ftpConnection_ = connection;
    LeaveCriticalSection(&handles_);
    // "REST" makes the next "RETR" on this connection start at offset; servers take it in binary mode
    // only, and a server without it answers with an error: the file is then fetched whole.
    const std::string rest = "REST " + std::to_string(offset);
    if (aborted_ || !FtpCommandA(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, "TYPE I", 0, nullptr) ||
        !FtpCommandA(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, rest.c_str(), 0, nullptr)) {
        Close();
        return aborted_ ? FileAnswer::Failed : FileAnswer::StartOver;
    }
    HINTERNET file = FtpOpenFileA(connection, path, GENERIC_READ, FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0);
    if (!file) {
        Fail(GetLastError());
        Close();
        return ServerRefused() ? FileAnswer::NotThere : FileAnswer::Failed;
    }
    EnterCriticalSection(&handles_);
    // The FTP file handle takes the place of url_, so Read, Close and Abort treat it like any
    // request; RELOAD asks the server rather than a cache.
    url_ = file;
    LeaveCriticalSection(&handles_);
    ApplyReceiveTimeout(file);
    return FileAnswer::Opened;
}

FileAnswer PatchFetcher::OpenLocalFile(const std::string& location, uint64_t offset, uint64_t size,
                                       uint64_t& startsAt) {
    if (!Open(location)) return ServerRefused() ? FileAnswer::NotThere : FileAnswer::Failed;
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file_, &length)) {
        Fail(GetLastError());
        Close();
        return FileAnswer::Failed;
    }
    // The file must have exactly the listed size: one listed at 1000 with 999 on disk gives
    // WrongFile and is not read.
    if (static_cast<uint64_t>(length.QuadPart) != size) {
        Close();
        return FileAnswer::WrongFile;
    }
    LARGE_INTEGER position = {};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN)) {
        Fail(GetLastError());
        Close();
        return FileAnswer::Failed;
    }
    startsAt = offset;
    return FileAnswer::Opened;
}

bool SaysNoSuchFile(const PatchFetcher& fetcher, const std::string& location) {
    // Any local path counts as no such file whatever the error; for a URL, the first error
    // decides.
    return !IsUrlLocation(location) || fetcher.ServerRefused();
}

// Reads the whole document in 4096-byte chunks into bytes; after TooLarge or ReadFailed, bytes
// keeps what had arrived.
FetchResult FetchAll(PatchFetcher& fetcher, const std::string& location, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!fetcher.Open(location)) return FetchResult::OpenFailed;
    uint8_t chunk[4096];
    FetchResult result = FetchResult::Fetched;
    for (;;) {
        const uint32_t read = fetcher.Read(chunk, sizeof chunk);
        // Failed is checked before read == 0, since a failed read also returns 0.
        if (fetcher.Failed()) {
            result = FetchResult::ReadFailed;
            break;
        }
        if (read == 0) break;
        // Checked before appending, so bytes never exceeds maxBytes. With a limit of 5000, a
        // second 4096-byte chunk (8192 in all) stops with TooLarge and 4096 bytes kept.
        if (bytes.size() + read > maxBytes) {
            result = FetchResult::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    fetcher.Close();
    // An error while closing turns a complete fetch into ReadFailed.
    if (result == FetchResult::Fetched && fetcher.Failed()) result = FetchResult::ReadFailed;
    return result;
}
