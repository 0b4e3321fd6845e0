#pragma once
// Owns one image list (a strip of equally wide button frames) and destroys it with the holder, unless the
// handle was handed over with Detach.
#include <windows.h>
#include <commctrl.h>

class ImageList {
public:
    ImageList() = default;
    explicit ImageList(HIMAGELIST list) : list_(list) {}
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    ImageList(ImageList&& other) noexcept : list_(other.Detach()) {}
    ImageList& operator=(ImageList&& other) noexcept;
    ~ImageList() { Reset(); }

    // A 24-bit strip bitmap of the module, split into frames of frameWidth pixels; black is transparent.
    static ImageList FromResource(HINSTANCE module, int resourceId, int frameWidth);
    // A strip bitmap file opened by its path as given (relative paths from the current folder), drawn opaque.
    static ImageList FromFile(const wchar_t* path, int frameWidth);

    HIMAGELIST Handle() const { return list_; }
    bool IsNull() const { return list_ == nullptr; }
    int Count() const;
    SIZE FrameSize() const;  // 0 x 0 without a list
    HIMAGELIST Detach();     // the caller owns the list afterwards
    void Reset(HIMAGELIST list = nullptr);

private:
    HIMAGELIST list_ = nullptr;
};
