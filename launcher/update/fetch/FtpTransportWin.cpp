/*
 * Opens FTP files for the WinINet transport: a whole file through OpenUrl, and a later part on a
 * connection of its own. For a part it switches to binary with "TYPE I", sends "REST" with the
 * offset and then opens the path. Each handle is handed to KeepConnection or KeepRequest, and
 * every failed step after the connect calls Close. ServerRefused(status_) decides whether a
 * refusal means the file is not there.
 */
#include "launcher/update/fetch/FtpTransportWin.h"

#include "launcher/update/fetch/Protocol.h"

bool FtpTransport::Open(const std::string& location) {
    return OpenUrl(location, std::string()) != nullptr;
}

FileAnswer FtpTransport::OpenFile(const std::string& location, uint64_t offset, uint64_t, uint64_t& startsAt) {
    if (offset == 0) {
        if (Open(location)) return FileAnswer::Opened;
        return ServerRefused(status_) ? FileAnswer::NotThere : FileAnswer::Failed;
    }
    // startsAt takes offset before the attempt, so it holds offset even when the answer is not
    // Opened.
    startsAt = offset;
    return OpenFileAt(location, offset);
}

FileAnswer FtpTransport::OpenFileAt(const std::string& location, uint64_t offset) {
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
    // A location that cannot be split into these buffers gives StartOver rather than Failed: only
    // the resume is given up.
    if (!InternetCrackUrlA(location.c_str(), 0, 0, &parts)) return FileAnswer::StartOver;

    // Passive mode: servers behind firewalls refuse active mode.
    HINTERNET connection =
        InternetConnectA(session_, host, parts.nPort, user[0] ? user : nullptr, password[0] ? password : nullptr,
                         INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
    if (!connection) {
        Fail(GetLastError());
        return FileAnswer::Failed;
    }
    KeepConnection(connection);
    // "REST" makes the next "RETR" on this connection start at offset; servers take it in binary mode
    // only, and a server without it answers with an error: the file is then fetched whole.
    const std::string rest = "REST " + std::to_string(offset);
    if (status_.Aborted() || !FtpCommandA(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, "TYPE I", 0, nullptr) ||
        !FtpCommandA(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, rest.c_str(), 0, nullptr)) {
        Close();
        // After an abort the answer is Failed; otherwise a refused TYPE or REST gives StartOver.
        return status_.Aborted() ? FileAnswer::Failed : FileAnswer::StartOver;
    }
    HINTERNET file = FtpOpenFileA(connection, path, GENERIC_READ, FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0);
    if (!file) {
        Fail(GetLastError());
        Close();
        return ServerRefused(status_) ? FileAnswer::NotThere : FileAnswer::Failed;
    }
    KeepRequest(file);
    ApplyReceiveTimeout(file);
    return FileAnswer::Opened;
}
