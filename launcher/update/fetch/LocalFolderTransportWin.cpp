/*
 * Serves a file on a local or shared path as a Transport, recording every system error in the
 * FetchStatus it shares with its caller. OpenFile opens the file, demands the listed size and
 * seeks to the offset. Read then returns bytes from there until it returns 0, and Close drops the
 * handle.
 */
#include "launcher/update/fetch/LocalFolderTransportWin.h"

#include "launcher/platform/TextConversion.h"
#include "launcher/update/fetch/Protocol.h"

void LocalFolderTransport::Fail(DWORD error) {
    // A zero error becomes ERROR_GEN_FAILURE, so a failure is never recorded as error 0.
    status_.Fail(error ? error : ERROR_GEN_FAILURE, 0);
}

FileAnswer LocalFolderTransport::FailOpen() {
    Fail(GetLastError());
    Close();
    return FileAnswer::Failed;
}

bool LocalFolderTransport::Open(const std::string& location) {
    file_ = CreateFileW(ToWide(location).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) Fail(GetLastError());
    return file_ != INVALID_HANDLE_VALUE;
}

FileAnswer LocalFolderTransport::OpenFile(const std::string& location, uint64_t offset, uint64_t size,
                                          uint64_t& startsAt) {
    if (!Open(location)) return ServerRefused(status_) ? FileAnswer::NotThere : FileAnswer::Failed;
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file_, &length)) return FailOpen();
    // A file listed at 1000 bytes but 999 on disk gives WrongFile before any seek or read.
    if (static_cast<uint64_t>(length.QuadPart) != size) {
        Close();
        return FileAnswer::WrongFile;
    }
    LARGE_INTEGER position = {};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN)) return FailOpen();
    startsAt = offset;
    return FileAnswer::Opened;
}

uint32_t LocalFolderTransport::Read(void* buffer, uint32_t count) {
    DWORD read = 0;
    BOOL ok = FALSE;
    if (status_.Aborted())
        SetLastError(ERROR_OPERATION_ABORTED);
    else if (file_ != INVALID_HANDLE_VALUE)
        ok = ReadFile(file_, buffer, count, &read, nullptr);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    // A failure returns 0 just like the end of the file; only the recorded status tells them
    // apart.
    if (!ok) {
        Fail(GetLastError());
        return 0;
    }
    return read;
}

void LocalFolderTransport::Close() {
    if (file_ != INVALID_HANDLE_VALUE && !CloseHandle(file_)) Fail(GetLastError());
    file_ = INVALID_HANDLE_VALUE;
}
