/*
 * Holds one image-list handle, destroys it on Reset or with the holder, and hands it between
 * holders through Detach.
 */
#include "launcher/ui/window/ImageList.h"

ImageList& ImageList::operator=(ImageList&& other) noexcept {
    // Without the self check, Detach would empty the list before Reset could keep it.
    if (this != &other) Reset(other.Detach());
    return *this;
}

ImageList ImageList::FromResource(HINSTANCE module, int resourceId, int frameWidth) {
    // Black is the strips' mask colour: the black field and corners let the panel behind show through.
    return ImageList(ImageList_LoadImageW(module, MAKEINTRESOURCEW(resourceId), frameWidth, 0, RGB(0, 0, 0),
                                          IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

ImageList ImageList::FromFile(const wchar_t* path, int frameWidth) {
    // CLR_NONE builds no mask, so every pixel is drawn.
    return ImageList(ImageList_LoadImageW(nullptr, path, frameWidth, 0, CLR_NONE, IMAGE_BITMAP,
                                          LR_CREATEDIBSECTION | LR_LOADFROMFILE));
}

int ImageList::Count() const {
    return list_ != nullptr ? ImageList_GetImageCount(list_) : 0;
}

SIZE ImageList::FrameSize() const {
    int width = 0, height = 0;
    if (list_ == nullptr || !ImageList_GetIconSize(list_, &width, &height)) return SIZE{0, 0};
    return SIZE{width, height};
}

HIMAGELIST ImageList::Detach() {
    HIMAGELIST list = list_;
    list_ = nullptr;
    return list;
}

void ImageList::Reset(HIMAGELIST list) {
    // Resetting to the handle already held keeps it instead of destroying it.
    if (list_ != nullptr && list_ != list) ImageList_Destroy(list_);
    list_ = list;
}
