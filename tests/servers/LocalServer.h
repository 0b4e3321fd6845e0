#pragma once
// A real server on 127.0.0.1 for one test, started from a Windows test program under Wine and stopped
// again: nginx for HTTP, an FTP server, or a small HTTP server that drops every connection half-way
// through the body. The server runs as a Linux program (Wine starts Linux programs by their Z: path);
// the two sides talk through files only.
#include <string>

enum class ServerKind { Http, Ftp, DroppingHttp };

class LocalServer {
public:
    // Serves the folder (a Windows path) and waits until the server listens; Running() tells whether it
    // came up.
    LocalServer(ServerKind kind, const std::wstring& rootFolder);
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer();  // Stop()

    bool Running() const { return port_ != 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" or "ftp://127.0.0.1:<port>", without a trailing "/".
    std::string BaseUrl() const;
    // Stops the server and waits until its port is closed.
    void Stop();

    // A loopback port on which nothing listens, for "server down".
    static int UnusedPort();

private:
    ServerKind kind_;
    int port_ = 0;
    std::wstring controlFolder_;
};
