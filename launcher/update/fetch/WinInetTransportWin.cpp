#include "launcher/update/fetch/WinInetTransportWin.h"

#include <string>

#include "launcher/update/fetch/FtpTransport.h"

namespace {

// The server's own answer that WinINet kept for this thread with its last extended error.
std::string LastServerResponse() {
    char text[1024] = {};
    DWORD error = 0;
    DWORD length = sizeof text;
    if (!InternetGetLastResponseInfoA(&error, text, &length)) return {};
    return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

}  // namespace

WinInetTransport::WinInetTransport(FetchStatus& status, DWORD requestFlags, DWORD receiveTimeoutMs)
    : status_(status), requestFlags_(requestFlags) {
    InitializeCriticalSection(&handles_);
    session_ = InternetOpenW(L"qv_rts_launcher", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session_) Fail(GetLastError());
    if (receiveTimeoutMs != 0) SetReceiveTimeout(receiveTimeoutMs);
}

WinInetTransport::~WinInetTransport() {
    Close();
    if (session_) InternetCloseHandle(session_);
    DeleteCriticalSection(&handles_);
}

void WinInetTransport::Fail(DWORD error) {
    if (status_.Failed()) return;
    const DWORD first = error ? error : ERROR_GEN_FAILURE;
    status_.Fail(first, first == ERROR_INTERNET_EXTENDED_ERROR ? FtpReplyCode(LastServerResponse()) : 0);
}

HINTERNET WinInetTransport::OpenUrl(const std::string& location, const std::string& headers) {
    HINTERNET request = InternetOpenUrlA(session_, location.c_str(), headers.empty() ? nullptr : headers.c_str(),
                                         headers.empty() ? 0 : static_cast<DWORD>(-1), requestFlags_, 0);
    if (!request) Fail(GetLastError());
    KeepRequest(request);
    return request;
}

void WinInetTransport::KeepRequest(HINTERNET request) {
    EnterCriticalSection(&handles_);
    request_ = request;
    LeaveCriticalSection(&handles_);
}

void WinInetTransport::KeepConnection(HINTERNET connection) {
    EnterCriticalSection(&handles_);
    connection_ = connection;
    LeaveCriticalSection(&handles_);
}

HINTERNET WinInetTransport::CurrentRequest() {
    EnterCriticalSection(&handles_);
    HINTERNET request = request_;
    LeaveCriticalSection(&handles_);
    return request;
}

uint32_t WinInetTransport::Read(void* buffer, uint32_t count) {
    DWORD read = 0;
    BOOL ok = FALSE;
    // The handle is read once: Abort may close it while the read waits, which ends the read on Windows.
    // Under Wine closing the handle from another thread does not end a waiting read: it ends when the
    // server closes the connection.
    HINTERNET request = CurrentRequest();
    if (status_.Aborted())
        SetLastError(ERROR_OPERATION_ABORTED);
    else if (request)
        ok = InternetReadFile(request, buffer, count, &read);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    if (!ok) {
        Fail(GetLastError());
        return 0;
    }
    return read;
}

// The open transfer's handles, taken under the lock: whoever takes them closes them.
void WinInetTransport::TakeHandles(HINTERNET& request, HINTERNET& connection) {
    EnterCriticalSection(&handles_);
    request = request_;
    connection = connection_;
    request_ = nullptr;
    connection_ = nullptr;
    LeaveCriticalSection(&handles_);
}

void WinInetTransport::Close() {
    HINTERNET request = nullptr, connection = nullptr;
    TakeHandles(request, connection);
    if (request && !InternetCloseHandle(request)) Fail(GetLastError());
    if (connection && !InternetCloseHandle(connection)) Fail(GetLastError());
}

void WinInetTransport::Abort() {
    HINTERNET request = nullptr, connection = nullptr;
    TakeHandles(request, connection);
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
}

void WinInetTransport::SetReceiveTimeout(uint32_t milliseconds) {
    receiveTimeoutMs_ = milliseconds;
    if (session_) ApplyReceiveTimeout(session_);
}

bool SetWinInetReceiveTimeout(HINTERNET handle, DWORD milliseconds) {
    // Windows: the longest wait for the answer to a request, then ERROR_INTERNET_TIMEOUT (Wine ignores it).
    const bool receive =
        InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &milliseconds, sizeof milliseconds);
    // Windows: the longest wait for each read of the data after it (FTP files too); Wine ignores it.
    const bool data =
        InternetSetOptionW(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &milliseconds, sizeof milliseconds);
    return receive && data;
}

// On the session for the requests it opens, and again on each request. Windows ends a receive that waits
// longer; Wine's WinINet ignores both options.
void WinInetTransport::ApplyReceiveTimeout(HINTERNET handle) {
    if (receiveTimeoutMs_ == 0 || !handle) return;
    SetWinInetReceiveTimeout(handle, receiveTimeoutMs_);
}
