#pragma once
// A folder listing (FindFirstFileW / FindNextFileW), closed when it goes out of scope.
#include <windows.h>

#include <string>

class FolderListing {
public:
    // data receives the first match when the listing opens.
    FolderListing(const std::wstring& pattern, WIN32_FIND_DATAW& data)
        : handle_(FindFirstFileW(pattern.c_str(), &data)) {}
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing() {
        if (IsOpen()) FindClose(handle_);
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATAW& data) { return FindNextFileW(handle_, &data) != FALSE; }

private:
    HANDLE handle_;
};
