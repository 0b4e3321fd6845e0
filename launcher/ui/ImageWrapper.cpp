#include "launcher/ui/ImageWrapper.h"

#include <objidl.h>  // GDI+ needs the COM types that the lean Windows header leaves out
#include <gdiplus.h>

#include <cstring>
#include <memory>
#include <vector>

#include "launcher/files/FileSystem.h"
#include "launcher/ui/GdiplusOnDemand.h"
#include "launcher/ui/PlainBmp.h"

namespace {

// A fixed global memory block holding a copy of the picture bytes; the stream over it does not own it.
class GlobalBlock {
public:
    explicit GlobalBlock(size_t size) : block_(GlobalAlloc(GMEM_FIXED, size)) {}
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    ~GlobalBlock() {
        if (block_) GlobalFree(block_);
    }
    HGLOBAL get() const { return block_; }

    bool CopyIn(const uint8_t* bytes, size_t size) {
        void* memory = GlobalLock(block_);
        if (!memory) return false;
        std::memcpy(memory, bytes, size);
        GlobalUnlock(block_);
        return true;
    }

private:
    HGLOBAL block_;
};

struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, ComReleaser>;

// How the decoded picture is kept: its own depth where GDI has one, else 32 bits (with alpha when the
// picture has an alpha channel).
struct TargetFormat {
    Gdiplus::PixelFormat pixelFormat;
    WORD bitCount;
    bool indexed;
};

TargetFormat ChooseFormat(Gdiplus::PixelFormat source) {
    switch (source) {
    case PixelFormat1bppIndexed: return {source, 1, true};
    case PixelFormat4bppIndexed: return {source, 4, true};
    case PixelFormat8bppIndexed: return {source, 8, true};
    case PixelFormat16bppRGB555: return {source, 16, false};  // the plain 16-bit layout of a DIB
    case PixelFormat24bppRGB: return {source, 24, false};
    case PixelFormat32bppRGB: return {source, 32, false};
    default: break;
    }
    if (Gdiplus::IsAlphaPixelFormat(source)) return {PixelFormat32bppARGB, 32, false};
    return {PixelFormat32bppRGB, 32, false};
}

// BITMAPINFO with room for a full 256-entry colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Copies an indexed picture's palette into the DIB's colour table; false when it cannot be read.
bool CopyPalette(Gdiplus::Bitmap& picture, DibInfo& info) {
    const INT size = picture.GetPaletteSize();
    if (size <= 0) return false;
    std::vector<uint8_t> storage(static_cast<size_t>(size));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(storage.data());
    if (picture.GetPalette(palette, size) != Gdiplus::Ok) return false;
    const UINT limit = 1u << info.header.biBitCount;
    const UINT count = palette->Count < limit ? palette->Count : limit;
    for (UINT i = 0; i < count; ++i) {
        const Gdiplus::ARGB colour = palette->Entries[i];
        info.colours[i] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16),
                           0};
    }
    info.header.biClrUsed = count;
    return true;
}

// A top-down DIB section of the picture's size with the chosen depth, the pixels copied in by GDI+.
HBITMAP MakeDibSection(Gdiplus::Bitmap& picture) {
    const UINT width = picture.GetWidth();
    const UINT height = picture.GetHeight();
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
    const TargetFormat format = ChooseFormat(picture.GetPixelFormat());

    DibInfo info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = static_cast<LONG>(width);
    info.header.biHeight = -static_cast<LONG>(height);
    info.header.biPlanes = 1;
    info.header.biBitCount = format.bitCount;
    info.header.biCompression = BI_RGB;
    if (format.indexed && !CopyPalette(picture, info)) return nullptr;

    void* pixels = nullptr;
    HBITMAP section =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!section) return nullptr;

    // GDI rows are padded to 4 bytes; GDI+ writes straight into the section with that stride.
    Gdiplus::BitmapData data = {};
    data.Width = width;
    data.Height = height;
    data.Stride = static_cast<INT>(((width * format.bitCount + 31) / 32) * 4);
    data.PixelFormat = format.pixelFormat;
    data.Scan0 = pixels;
    Gdiplus::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    const UINT mode = Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf;
    if (picture.LockBits(&whole, mode, format.pixelFormat, &data) != Gdiplus::Ok) {
        DeleteObject(section);
        return nullptr;
    }
    picture.UnlockBits(&data);
    return section;
}

// A plain BMP is copied row by row into a top-down DIB section of its own depth, as GDI+ would decode it,
// without starting GDI+: the launcher's artwork is all of this kind, and GDI+ with the libraries it brings
// in took longer to start than the picture takes to copy.
HBITMAP MakeDibSection(const uint8_t* bytes, const PlainBmp& bmp) {
    DibInfo info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = bmp.width;
    info.header.biHeight = -bmp.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bmp.bitCount);
    info.header.biCompression = BI_RGB;
    for (size_t i = 0; i < bmp.colours.size(); ++i) {
        const uint32_t colour = bmp.colours[i];
        info.colours[i] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16),
                           0};
    }
    info.header.biClrUsed = static_cast<DWORD>(bmp.colours.size());

    void* pixels = nullptr;
    HBITMAP section =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!section) return nullptr;
    auto* target = static_cast<uint8_t*>(pixels);
    for (int row = 0; row < bmp.height; ++row) {
        const int stored = bmp.topDown ? row : bmp.height - 1 - row;
        std::memcpy(target + static_cast<size_t>(row) * bmp.stride,
                    bytes + bmp.pixelOffset + static_cast<size_t>(stored) * bmp.stride, bmp.stride);
    }
    return section;
}

}  // namespace

ImageWrapper::~ImageWrapper() {
    Destroy();
}

bool ImageWrapper::LoadFromFile(const std::wstring& path) {
    return LoadFromFile(path, TheFileSystem());
}

bool ImageWrapper::LoadFromFile(const std::wstring& path, const FileSystem& files) {
    std::vector<uint8_t> bytes;
    if (!files.ReadWholeFile(path, bytes)) {
        Destroy();
        return false;
    }
    return LoadFromBytes(bytes.data(), bytes.size());
}

bool ImageWrapper::LoadFromBytes(const uint8_t* bytes, size_t size) {
    Destroy();
    if (!bytes || size == 0) return false;
    PlainBmp plain;
    if (ParsePlainBmp(bytes, size, plain)) {
        bitmap_ = MakeDibSection(bytes, plain);
        return bitmap_ != nullptr;
    }
    if (!StartGdiplusOnDemand()) return false;
    GlobalBlock block(size);
    if (!block.get() || !block.CopyIn(bytes, size)) return false;
    IStream* rawStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block.get(), FALSE, &rawStream)) || !rawStream) return false;
    StreamPtr stream(rawStream);

    // The decoded picture reads from the stream while it lives, so it goes before the stream and block.
    Gdiplus::Bitmap picture(stream.get());
    if (picture.GetLastStatus() != Gdiplus::Ok) return false;
    bitmap_ = MakeDibSection(picture);
    return bitmap_ != nullptr;
}

HBITMAP ImageWrapper::Detach() {
    HBITMAP bitmap = bitmap_;
    bitmap_ = nullptr;
    return bitmap;
}

void ImageWrapper::Attach(HBITMAP bitmap) {
    if (bitmap == bitmap_) return;
    Destroy();
    bitmap_ = bitmap;
}

void ImageWrapper::Destroy() {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
}
