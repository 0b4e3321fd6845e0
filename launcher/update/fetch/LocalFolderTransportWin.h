#pragma once
// Reading a local path (a folder as the update base, a network share included) as a file in binary mode,
// shared with other readers only. A local read does not wait on a network: Abort leaves it alone, and the
// reads after it fail. Windows.
#include <windows.h>

#include "launcher/update/fetch/Transport.h"

class LocalFolderTransport : public Transport {
public:
    explicit LocalFolderTransport(FetchStatus& status) : status_(status) {}
    LocalFolderTransport(const LocalFolderTransport&) = delete;
    LocalFolderTransport& operator=(const LocalFolderTransport&) = delete;
    ~LocalFolderTransport() override { Close(); }

    bool Open(const std::string& location) override;
    // The file must have the listed size; the data starts at offset (a seek).
    FileAnswer OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    void Close() override;
    void Abort() override {}
    void SetReceiveTimeout(uint32_t) override {}

private:
    void Fail(DWORD error);
    FileAnswer FailOpen();  // records the system's error, closes the file

    FetchStatus& status_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};
