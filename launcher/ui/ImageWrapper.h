#pragma once
// The launcher's picture holder: decodes a picture file (loose or out of the mounted archives) into a DIB
// section and owns that bitmap until it is handed over.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

class FileSystem;

class ImageWrapper {
public:
    ImageWrapper() = default;
    ImageWrapper(const ImageWrapper&) = delete;
    ImageWrapper& operator=(const ImageWrapper&) = delete;
    virtual ~ImageWrapper();  // deletes the bitmap still held

    // The file's bytes through the process's file system, so archive members load like loose files.
    // False leaves the holder empty; callers may also just test Handle().
    bool LoadFromFile(const std::wstring& path);
    bool LoadFromFile(const std::wstring& path, const FileSystem& files);
    // Any picture format GDI+ decodes. A plain BMP is copied without GDI+; GDI+ is started for the first
    // picture of another kind.
    bool LoadFromBytes(const uint8_t* bytes, size_t size);

    HBITMAP Handle() const { return bitmap_; }
    bool IsNull() const { return bitmap_ == nullptr; }
    HBITMAP Detach();             // the holder is empty afterwards; the caller owns the bitmap
    void Attach(HBITMAP bitmap);  // takes ownership; a bitmap held before is deleted
    void Destroy();

private:
    HBITMAP bitmap_ = nullptr;
};
