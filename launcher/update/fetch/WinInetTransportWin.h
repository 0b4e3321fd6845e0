#pragma once
// What the two WinINet transports share: their own WinINet session (user agent "qv_rts_launcher", the
// system's proxy settings), the open request and, for an FTP file read from an offset, its connection,
// both kept under a lock so that Abort on another thread can close them while a read waits; reading,
// closing and the receive timeout. Windows.
#include <windows.h>
#include <wininet.h>

#include "launcher/update/fetch/Transport.h"

// Sets the receive timeouts (INTERNET_OPTION_RECEIVE_TIMEOUT and INTERNET_OPTION_DATA_RECEIVE_TIMEOUT) of
// a session or request handle; false when WinINet refuses either. On Windows a read that waits longer
// ends with ERROR_INTERNET_TIMEOUT; Wine stores the values and never ends a waiting read by them.
bool SetWinInetReceiveTimeout(HINTERNET handle, DWORD milliseconds);

class WinInetTransport : public Transport {
public:
    WinInetTransport(FetchStatus& status, DWORD requestFlags, DWORD receiveTimeoutMs);
    WinInetTransport(const WinInetTransport&) = delete;
    WinInetTransport& operator=(const WinInetTransport&) = delete;
    ~WinInetTransport() override;

    uint32_t Read(void* buffer, uint32_t count) override;
    void Close() override;
    void Abort() override;
    void SetReceiveTimeout(uint32_t milliseconds) override;

protected:
    // Records a failure; for WinINet's "extended error" with the reply code of the server's last answer.
    void Fail(DWORD error);
    // The whole location through InternetOpenUrl; nullptr on failure (recorded). The request is kept as
    // the open one.
    HINTERNET OpenUrl(const std::string& location, const std::string& headers);
    void KeepRequest(HINTERNET request);
    void KeepConnection(HINTERNET connection);
    // On a request: the receive timeout again, since not every WinINet takes it over from the session.
    void ApplyReceiveTimeout(HINTERNET handle);

    FetchStatus& status_;
    const DWORD requestFlags_;
    HINTERNET session_ = nullptr;

private:
    HINTERNET CurrentRequest();
    void TakeHandles(HINTERNET& request, HINTERNET& connection);

    CRITICAL_SECTION handles_;  // request_ and connection_ between a read and Abort
    HINTERNET request_ = nullptr;
    HINTERNET connection_ = nullptr;  // the FTP connection of a file opened after "REST"
    DWORD receiveTimeoutMs_ = 0;
};
