#pragma once
// A file opened for binary reading by a wide path, closed when it goes out of scope.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "launcher/platform/Utf8.h"  // host file names are UTF-8

class BinaryFile {
public:
    BinaryFile() = default;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    bool Open(const std::wstring& path);
    bool IsOpen() const { return file_ != nullptr; }
    bool Seek(uint64_t offset);  // from the start
    bool Size(uint64_t& size);   // seeks to the end and back to where it was
    size_t Read(void* buffer, size_t count);

private:
    std::FILE* file_ = nullptr;
};
