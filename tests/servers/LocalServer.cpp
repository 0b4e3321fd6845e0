#include "tests/servers/LocalServer.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#include "tests/support/FileTree.h"
#include "tests/support/LinuxSide.h"
#include "tests/support/TempFolder.h"

// The Linux side, tests/servers/serve.py, is started through Wine by its Z: path and answers through files
// in a control folder of its own: "port" once it listens, "failed" when it could not start, "stopped" when
// it has closed its port after our "stop".

namespace {

constexpr wchar_t kPython[] = L"Z:\\usr\\bin\\python3";
constexpr DWORD kStartMilliseconds = 10000;
constexpr DWORD kStopMilliseconds = 5000;
constexpr DWORD kPollMilliseconds = 20;

const wchar_t* KindArgument(ServerKind kind) {
    switch (kind) {
    case ServerKind::Http: return L"http";
    case ServerKind::Ftp: return L"ftp";
    case ServerKind::DroppingHttp: return L"dropping-http";
    case ServerKind::OversizeHttp: return L"oversize-http";
    case ServerKind::UnsizedHttp: return L"unsized-http";
    case ServerKind::FlakyHttp: return L"flaky-http";
    case ServerKind::StallingHttp: return L"stalling-http";
    case ServerKind::NoRangeHttp: return L"norange-http";
    case ServerKind::BadRangeHttp: return L"badrange-http";
    case ServerKind::SwappingHttp: return L"swapping-http";
    }
    return L"http";
}

// The script and the folders are named by their Linux paths.
bool StartScript(ServerKind kind, const std::wstring& unixRoot, const std::wstring& unixControl) {
    return StartLinuxProgram(kPython, Quoted(kPython) + L" " + Quoted(WideFromUtf8(IVL3_SERVE_SCRIPT)) + L" " +
                                          KindArgument(kind) + L" " + Quoted(unixRoot) + L" " + Quoted(unixControl));
}

// Waits for one of the control files; the name of the one that appeared, or empty on timeout.
std::wstring WaitForFile(const std::wstring& folder, std::initializer_list<const wchar_t*> names, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
        for (const wchar_t* name : names)
            if (PathExists(folder + L"\\" + name)) return name;
        if (GetTickCount() - start >= timeout) return L"";
        Sleep(kPollMilliseconds);
    }
}

class WinsockSession {
public:
    WinsockSession() {
        WSADATA data = {};
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    ~WinsockSession() {
        if (started_) WSACleanup();
    }
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

class ScopedSocket {
public:
    explicit ScopedSocket(SOCKET s) : socket_(s) {}
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    ~ScopedSocket() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    SOCKET get() const { return socket_; }

private:
    SOCKET socket_;
};

}  // namespace

LocalServer::LocalServer(ServerKind kind, const std::wstring& rootFolder, const std::string& options) : kind_(kind) {
    controlFolder_ = MakeTempFolder();
    if (controlFolder_.empty()) return;
    if (!options.empty() && !WriteBytes(controlFolder_ + L"\\options", options)) return;
    std::wstring unixRoot = UnixPathOf(rootFolder);
    std::wstring unixControl = UnixPathOf(controlFolder_);
    if (unixRoot.empty() || unixControl.empty() || !StartScript(kind, unixRoot, unixControl)) {
        DeleteTree(controlFolder_);
        controlFolder_.clear();
        return;
    }
    if (WaitForFile(controlFolder_, {L"port", L"failed"}, kStartMilliseconds) != L"port") return;
    if (auto text = ReadFileBytes(controlFolder_ + L"\\port")) port_ = atoi(text->c_str());
}

LocalServer::~LocalServer() {
    Stop();
}

std::string LocalServer::BaseUrl() const {
    const char* scheme = kind_ == ServerKind::Ftp ? "ftp" : "http";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LocalServer::Requests() const {
    std::vector<std::string> lines;
    const auto text = controlFolder_.empty() ? std::nullopt : ReadFileBytes(controlFolder_ + L"\\requests.log");
    if (!text) return lines;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) lines.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void LocalServer::Stop() {
    if (controlFolder_.empty()) return;
    // Also a server that is still starting sees the request and ends; one that never started has written
    // "stopped" (or "failed") already, or never will, and then the wait is only as long as the limit.
    WriteBytes(controlFolder_ + L"\\stop", std::string());
    WaitForFile(controlFolder_, {L"stopped"}, kStopMilliseconds);
    // Removing the folder also ends a script that missed the request: it watches the folder too.
    DeleteTree(controlFolder_);
    controlFolder_.clear();
    port_ = 0;
}

int LocalServer::UnusedPort() {
    WinsockSession winsock;
    if (!winsock.Started()) return 0;
    ScopedSocket probe(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (probe.get() == INVALID_SOCKET) return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 0;
    int length = sizeof(address);
    if (getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}
