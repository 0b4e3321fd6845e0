// Files read and written at positions through one handle: the patch library reads old files and writes new
// ones a window at a time, so a 2 GB file patches in the same memory as a small one.
#include "patchkit/DiskFile.h"

#include <algorithm>

namespace {

// ReadFile and WriteFile take at most a DWORD at once, and the OVERLAPPED structure is how a synchronous
// handle is told where.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED where = {};
    where.Offset = DWORD(offset);
    where.OffsetHigh = DWORD(offset >> 32);
    return where;
}

constexpr size_t kLargestTransfer = size_t(1) << 30;

}  // namespace

bool DiskFile::OpenForReading(const std::wstring& path) {
    // Opened as itself: a link in a file's place is refused, never read through.
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size;
    if (!file_ || !GetFileSizeEx(file_.get(), &size)) {
        lastError_ = GetLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file_.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        lastError_ = ERROR_CANT_ACCESS_FILE;
        file_.reset();
        return false;
    }
    size_ = uint64_t(size.QuadPart);
    return true;
}

bool DiskFile::CreateForWriting(const std::wstring& path, uint64_t size) {
    // Only ever a new file: whatever stood at the name (a stray, or a link that would lead the writes
    // elsewhere) was removed by the caller, and anything that appears there meanwhile is refused.
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    size_ = 0;
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    if (!file_ || !SetFilePointerEx(file_.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.get())) {
        lastError_ = GetLastError();
        return false;
    }
    return true;
}

bool DiskFile::ReadAt(uint64_t offset, uint8_t* to, size_t count) {
    while (count > 0) {
        OVERLAPPED where = At(offset);
        DWORD got = 0;
        const BOOL read = ReadFile(file_.get(), to, DWORD(std::min(count, kLargestTransfer)), &got, &where);
        if (!read || got == 0) {
            lastError_ = read ? DWORD(ERROR_HANDLE_EOF) : GetLastError();
            return false;
        }
        to += got;
        offset += got;
        count -= got;
    }
    return true;
}

bool DiskFile::Write(const uint8_t* data, size_t count) {
    while (count > 0) {
        OVERLAPPED where = At(size_);
        DWORD put = 0;
        if (!WriteFile(file_.get(), data, DWORD(std::min(count, kLargestTransfer)), &put, &where) || put == 0) {
            lastError_ = GetLastError();
            return false;
        }
        data += put;
        size_ += put;
        count -= put;
    }
    return true;
}

bool DiskFile::Flush() {
    if (FlushFileBuffers(file_.get())) return true;
    lastError_ = GetLastError();
    return false;
}
