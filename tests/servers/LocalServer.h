#pragma once
// A real server on 127.0.0.1 for one test, started from a Windows test program under Wine and stopped
// again: nginx for HTTP, an FTP server, or a small HTTP server with a fault (tests/servers/serve.py
// describes each). The server runs as a Linux program (Wine starts Linux programs by their Z: path);
// the two sides talk through files only.
#include <string>
#include <vector>

enum class ServerKind {
    Http,
    Ftp,
    DroppingHttp,  // the full Content-Length, half the body, then a close; ranges ignored
    OversizeHttp,  // the file and 64 KB more, all of it in the Content-Length
    UnsizedHttp,   // the file and 64 KB more, no Content-Length
    FlakyHttp,     // ranges honoured; every connection dropped after "drop_every" bytes of body
    StallingHttp,  // a file's first request: headers, half the body, then silence for "stall_seconds";
                   // the next ones up to the "stalls"-th: headers, then silence
    NoRangeHttp,   // a file's first request dropped half-way; later ones get 200 and the whole file
    BadRangeHttp,  // ... later ones get 206 with a Content-Range one byte off what was asked
    SwappingHttp,  // ... later ones get the rest of another file of the same size
};

class LocalServer {
public:
    // Serves the folder (a Windows path) and waits until the server listens; Running() tells whether it
    // came up.
    // options: "KEY=VALUE" lines for the faulty servers ("drop_every=65536").
    LocalServer(ServerKind kind, const std::wstring& rootFolder, const std::string& options = "");
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer();  // Stop()

    bool Running() const { return port_ != 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" or "ftp://127.0.0.1:<port>", without a trailing "/".
    std::string BaseUrl() const;
    // Stops the server and waits until its port is closed.
    void Stop();

    // The files requested so far, one line each: "GET <path> <status> <Range header or -> <body bytes>",
    // for FTP "RETR <path> - <bytes=N- after REST N, or -> -".
    std::vector<std::string> Requests() const;

    // A loopback port on which nothing listens, for "server down".
    static int UnusedPort();

private:
    ServerKind kind_;
    int port_ = 0;
    std::wstring controlFolder_;
};
