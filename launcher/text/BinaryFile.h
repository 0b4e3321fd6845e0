#pragma once
// A file opened for binary reading by a wide path, closed when it goes out of scope.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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

// Host file names are UTF-8 while wide text holds UTF-16 units. An unpaired surrogate becomes U+FFFD on the
// way to UTF-8; a malformed UTF-8 sequence becomes U+FFFD on the way back.
std::string Utf16ToUtf8(const std::wstring& text);
std::wstring Utf8ToUtf16(const std::string& text);
