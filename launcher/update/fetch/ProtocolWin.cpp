// The Win32 half of the protocol choice: making each protocol's transport, and reading "missing" from the
// system's errors and the server's answers.
#include <windows.h>
#include <wininet.h>

#include "launcher/update/fetch/Protocol.h"
#include "launcher/update/fetch/FtpTransport.h"
#include "launcher/update/fetch/FtpTransportWin.h"
#include "launcher/update/fetch/HttpTransportWin.h"
#include "launcher/update/fetch/LocalFolderTransportWin.h"

std::unique_ptr<Transport> MakeTransport(Protocol protocol, FetchStatus& status, uint32_t requestFlags,
                                         uint32_t receiveTimeoutMs) {
    // LocalFolder takes neither the request flags nor the receive timeout.
    switch (protocol) {
    case Protocol::Http: return std::make_unique<HttpTransport>(status, requestFlags, receiveTimeoutMs);
    case Protocol::Ftp: return std::make_unique<FtpTransport>(status, requestFlags, receiveTimeoutMs);
    case Protocol::LocalFolder: return std::make_unique<LocalFolderTransport>(status);
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

bool ServerRefused(const FetchStatus& status) {
    const DWORD error = status.FirstError();
    // An extended error means the server answered in words; only its file-not-found reply code
    // counts as missing, and any other reply is a failure of the connection.
    if (error == ERROR_INTERNET_EXTENDED_ERROR) return status.ServerReply() == kFtpFileNotFound;
    return error == ERROR_INTERNET_ITEM_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool SaysNoSuchFile(const FetchStatus& status, const std::string& location) {
    // Any local path that failed to open counts as missing, whatever the error was.
    return ProtocolOf(location) == Protocol::LocalFolder || ServerRefused(status);
}

bool AnswerSaysNoSuchFile(uint32_t openedHttpStatus) {
    return openedHttpStatus == HTTP_STATUS_NOT_FOUND;
}

bool AnswerIsTheFile(uint32_t openedHttpStatus) {
    // Only no status or 200 to 299 pass: 206 is the file, while 301 or 404 is a page of the
    // server's own.
    return openedHttpStatus == 0 || (openedHttpStatus >= HTTP_STATUS_OK && openedHttpStatus < HTTP_STATUS_AMBIGUOUS);
}
