#pragma once
// Files read and written at positions for the patch library: the library never maps or holds a whole
// file, so a file of any size costs the same memory. The handle is the shared header-only scope type.
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/ScopedWin.h"
#include "patchkit/PatchFormat.h"

// A file on the disk as the patch decoder reads and writes it. After a failed read or write, LastError()
// holds the system's error code.
class DiskFile final : public ByteInput, public ByteOutput {
public:
    DiskFile() = default;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // Opens an existing file for reading (others may read it too).
    bool OpenForReading(const std::wstring& path);
    // Creates the file, which must not exist yet, sets aside `size` bytes for it (so a full disk shows at once) and
    // writes it from its start; nobody else may open it meanwhile.
    bool CreateForWriting(const std::wstring& path, uint64_t size);
    // Writes the file to the disk before it replaces anything.
    bool Flush();
    void Close() { file_.reset(); }

    // The size of a file opened for reading; of a file being written, how much was written.
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t count) override;
    bool Write(const uint8_t* data, size_t count) override;
    bool ReadBack(uint64_t offset, uint8_t* to, size_t count) override { return ReadAt(offset, to, count); }
    DWORD LastError() const { return lastError_; }

private:
    ScopedHandle file_;
    uint64_t size_ = 0;
    DWORD lastError_ = 0;
};
