#pragma once
// Windows file handles and whole-file views for the patch library, closed when they go away.
#include <windows.h>

#include <cstdint>
#include <string>

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }
    void Close();
    void Reset(HANDLE handle)
    {
        Close();
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A whole file seen as memory. An empty file has no view: Data() is null and Size() 0.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Close(); }

    // Opens an existing file for reading (others may read it too).
    bool OpenForReading(const std::wstring& path);
    // Creates or empties the file and gives it `size` bytes to fill; nobody else may open it meanwhile.
    bool CreateForWriting(const std::wstring& path, uint64_t size);
    // Writes the view and the file to the disk before the file replaces anything.
    bool Flush();
    void Close();

    const uint8_t* Data() const { return view_; }
    uint8_t* WritableData() const { return view_; }
    uint64_t Size() const { return size_; }

private:
    bool MapView(DWORD protection, DWORD access);

    FileHandle file_;
    FileHandle mapping_;
    uint8_t* view_ = nullptr;
    uint64_t size_ = 0;
};
