#include "tests/servers/LocalServer.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

// The Linux side, tests/servers/serve.py, is started through Wine by its Z: path and answers through files
// in a control folder of its own: "port" once it listens, "failed" when it could not start, "stopped" when
// it has closed its port after our "stop".

namespace {

constexpr wchar_t kPython[] = L"Z:\\usr\\bin\\python3";
constexpr DWORD kStartMilliseconds = 10000;
constexpr DWORD kStopMilliseconds = 5000;
constexpr DWORD kPollMilliseconds = 20;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct FindCloser {
    void operator()(HANDLE handle) const { FindClose(handle); }
};
using KernelHandle = std::unique_ptr<void, HandleCloser>;
using FindHandle = std::unique_ptr<void, FindCloser>;

std::wstring FromUtf8(const char* text) {
    std::wstring wide;
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length > 1) {
        wide.resize(length - 1);
        MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    }
    return wide;
}

// The Linux path of a Windows path, through Wine's own kernel32 export; empty when it is not Wine.
std::wstring UnixPathOf(const std::wstring& windowsPath) {
    using Converter = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<Converter>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return L"";
    char* unixPath = convert(windowsPath.c_str());
    if (!unixPath) return L"";
    std::wstring wide = FromUtf8(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return wide;
}

const wchar_t* KindArgument(ServerKind kind) {
    switch (kind) {
        case ServerKind::Http: return L"http";
        case ServerKind::Ftp: return L"ftp";
        case ServerKind::DroppingHttp: return L"dropping-http";
    }
    return L"http";
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> ReadSmallFile(const std::wstring& path) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
    KernelHandle file(raw);
    char buffer[64] = {};
    DWORD got = 0;
    if (!ReadFile(raw, buffer, sizeof(buffer) - 1, &got, nullptr)) return std::nullopt;
    return std::string(buffer, got);
}

bool CreateEmptyFile(const std::wstring& path) {
    HANDLE raw =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    KernelHandle file(raw);
    return true;
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data = {};
    HANDLE raw = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (raw != INVALID_HANDLE_VALUE) {
        FindHandle find(raw);
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(raw, &data));
    }
    RemoveDirectoryW(path.c_str());
}

// A fresh folder below the temporary folder for one server's control files.
std::wstring NewControlFolder() {
    wchar_t temp[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return L"";
    static unsigned counter = 0;
    for (;;) {
        std::wstring path = std::wstring(temp) + L"ivl3server-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return L"";
    }
}

// Wine fork/execs the Linux program and hands it the arguments as they stand, so the script and the
// folders are named by their Linux paths. Its process handle and exit code tell nothing: they are let go.
bool StartScript(ServerKind kind, const std::wstring& unixRoot, const std::wstring& unixControl) {
    std::wstring commandLine = Quoted(kPython) + L" " + Quoted(FromUtf8(IVL3_SERVE_SCRIPT)) + L" " + KindArgument(kind) +
                               L" " + Quoted(unixRoot) + L" " + Quoted(unixControl);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(kPython, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    return true;
}

// Waits for one of the control files; the name of the one that appeared, or empty on timeout.
std::wstring WaitForFile(const std::wstring& folder, std::initializer_list<const wchar_t*> names, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
        for (const wchar_t* name : names)
            if (FileExists(folder + L"\\" + name)) return name;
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

LocalServer::LocalServer(ServerKind kind, const std::wstring& rootFolder) : kind_(kind) {
    controlFolder_ = NewControlFolder();
    if (controlFolder_.empty()) return;
    std::wstring unixRoot = UnixPathOf(rootFolder);
    std::wstring unixControl = UnixPathOf(controlFolder_);
    if (unixRoot.empty() || unixControl.empty() || !StartScript(kind, unixRoot, unixControl)) {
        RemoveTree(controlFolder_);
        controlFolder_.clear();
        return;
    }
    if (WaitForFile(controlFolder_, {L"port", L"failed"}, kStartMilliseconds) != L"port") return;
    if (auto text = ReadSmallFile(controlFolder_ + L"\\port")) port_ = atoi(text->c_str());
}

LocalServer::~LocalServer() { Stop(); }

std::string LocalServer::BaseUrl() const {
    const char* scheme = kind_ == ServerKind::Ftp ? "ftp" : "http";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

void LocalServer::Stop() {
    if (controlFolder_.empty()) return;
    // Also a server that is still starting sees the request and ends; one that never started has written
    // "stopped" (or "failed") already, or never will, and then the wait is only as long as the limit.
    CreateEmptyFile(controlFolder_ + L"\\stop");
    WaitForFile(controlFolder_, {L"stopped"}, kStopMilliseconds);
    // Removing the folder also ends a script that missed the request: it watches the folder too.
    RemoveTree(controlFolder_);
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
