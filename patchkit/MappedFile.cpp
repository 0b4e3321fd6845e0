// Whole-file views: the patch library reads old files and writes new ones through them, so a file of any
// size costs address space rather than heap.
#include "patchkit/MappedFile.h"

void FileHandle::Close()
{
    if (IsOpen())
        CloseHandle(handle_);
    // Clearing the handle after closing makes a second Close, such as the destructor's after a
    // Reset, do nothing.
    handle_ = INVALID_HANDLE_VALUE;
}

bool MappedFile::MapView(DWORD protection, DWORD access)
{
    // An empty file stays open with no mapping and no view, so Data() is null and Size() 0.
    if (size_ == 0)
        return true;  // nothing to map: the system refuses views of empty files
    // Files above 2^31 - 1 bytes fail, so the high half of the size passed below is always zero.
    if (size_ > 0x7FFFFFFF)
        return false;
    mapping_.Reset(CreateFileMappingW(file_.Get(), nullptr, protection, DWORD(size_ >> 32), DWORD(size_), nullptr));
    if (!mapping_.IsOpen())
        return false;
    view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_.Get(), access, 0, 0, SIZE_T(size_)));
    return view_ != nullptr;
}

bool MappedFile::OpenForReading(const std::wstring& path)
{
    // Closing first releases any earlier view, mapping and file, so one object can be opened
    // again.
    Close();
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file_.IsOpen() || !GetFileSizeEx(file_.Get(), &size))
        return false;
    size_ = uint64_t(size.QuadPart);
    return MapView(PAGE_READONLY, FILE_MAP_READ);
}

bool MappedFile::CreateForWriting(const std::wstring& path, uint64_t size)
{
    Close();
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.IsOpen())
        return false;
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    // Moving the file pointer to `size` and ending the file there gives it its full length, which
    // the read-write mapping of `size` bytes needs.
    if (!SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.Get()))
        return false;
    size_ = size;
    return MapView(PAGE_READWRITE, FILE_MAP_WRITE);
}

bool MappedFile::Flush()
{
    if (view_ && !FlushViewOfFile(view_, 0))
        return false;
    return FlushFileBuffers(file_.Get()) != 0;
}

void MappedFile::Close()
{
    // The view goes before the mapping, and the mapping before the file it rests on.
    if (view_)
        UnmapViewOfFile(view_);
    view_ = nullptr;
    mapping_.Close();
    file_.Close();
    size_ = 0;
}
