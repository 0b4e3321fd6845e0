/*
 * Fetches one patch file or list at a time through a WinINet session opened once per fetcher, or
 * through a local file handle when the location is not a URL. Open, Read and Close report every
 * failure through Fail, which keeps the first error (and, for an extended error, the FTP server's
 * reply code) and sets a flag that nothing clears. The flag is sticky, so once a fetcher has
 * failed, every later Open returns false. FetchAll drives one Open/Read/Close cycle into a byte
 * vector with a size cap.
 */
#include "launcher/update/PatchFetcher.h"

#include "launcher/config/TextConversion.h"
#include "launcher/update/UpdateLocation.h"

PatchFetcher::PatchFetcher(DWORD urlRequestFlags) : requestFlags_(urlRequestFlags) {
    session_ = InternetOpenW(L"qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // Without a session the fetcher starts out failed, so every Open refuses.
    if (!session_) Fail(GetLastError());
}

PatchFetcher::~PatchFetcher() {
    Close();
    if (session_) InternetCloseHandle(session_);
}

namespace {

// The server's own answer that WinINet kept for this thread with its last extended error.
std::string LastServerResponse() {
    // The reply text is clipped to the buffer: a reported length of 1024 or more keeps only 1023
    // characters.
    char text[1024] = {};
    DWORD error = 0;
    DWORD length = sizeof text;
    if (!InternetGetLastResponseInfoA(&error, text, &length)) return {};
    return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

}  // namespace

void PatchFetcher::Fail(DWORD error) {
    if (!failed_) {
        // A zero error is recorded as ERROR_GEN_FAILURE, so FirstError is nonzero after any
        // failure.
        firstError_ = error ? error : ERROR_GEN_FAILURE;
        // WinINet keeps only the thread's last server response, so the reply code must be taken
        // now, before another call replaces it.
        if (firstError_ == ERROR_INTERNET_EXTENDED_ERROR) ftpReply_ = FtpReplyCode(LastServerResponse());
    }
    failed_ = true;
}

bool PatchFetcher::ServerRefused() const {
    if (firstError_ == ERROR_INTERNET_EXTENDED_ERROR) return ftpReply_ == kFtpFileNotFound;
    return firstError_ == ERROR_INTERNET_ITEM_NOT_FOUND || firstError_ == ERROR_FILE_NOT_FOUND ||
           firstError_ == ERROR_PATH_NOT_FOUND;
}

bool PatchFetcher::Open(const std::string& location) {
    if (failed_) return false;
    // Releases the previous URL or file handle first, so one fetcher can open many locations in
    // turn.
    Close();
    if (IsUrlLocation(location)) {
        url_ = InternetOpenUrlA(session_, location.c_str(), nullptr, 0, requestFlags_, 0);
        if (!url_) Fail(GetLastError());
        return url_ != nullptr;
    }
    file_ = CreateFileW(ToWide(location).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) Fail(GetLastError());
    return file_ != INVALID_HANDLE_VALUE;
}

uint32_t PatchFetcher::Read(void* buffer, uint32_t count) {
    DWORD read = 0;
    BOOL ok = FALSE;
    if (url_)
        ok = InternetReadFile(url_, buffer, count, &read);
    else if (file_ != INVALID_HANDLE_VALUE)
        ok = ReadFile(file_, buffer, count, &read, nullptr);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    if (!ok) {
        Fail(GetLastError());
        return 0;
    }
    return read;
}

void PatchFetcher::Close() {
    // A failing close counts as a failure too; the handles are reset anyway, so a second Close
    // does nothing.
    if (url_ && !InternetCloseHandle(url_)) Fail(GetLastError());
    if (file_ != INVALID_HANDLE_VALUE && !CloseHandle(file_)) Fail(GetLastError());
    url_ = nullptr;
    file_ = INVALID_HANDLE_VALUE;
}

FetchResult FetchAll(PatchFetcher& fetcher, const std::string& location, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!fetcher.Open(location)) return FetchResult::OpenFailed;
    uint8_t chunk[4096];
    FetchResult result = FetchResult::Fetched;
    for (;;) {
        const uint32_t read = fetcher.Read(chunk, sizeof chunk);
        // Read returns 0 both at the end and on an error, so the flag must be checked before the
        // zero is taken as the end.
        if (fetcher.Failed()) {
            result = FetchResult::ReadFailed;
            break;
        }
        if (read == 0) break;
        // Checked before appending. For example, with maxBytes 10000, 8192 bytes held and 4096
        // more read, 12288 exceeds the cap, so the result is TooLarge and bytes keeps only the
        // 8192.
        if (bytes.size() + read > maxBytes) {
            result = FetchResult::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    fetcher.Close();
    // A failure while closing still spoils a fetch that otherwise succeeded.
    if (result == FetchResult::Fetched && fetcher.Failed()) result = FetchResult::ReadFailed;
    return result;
}
