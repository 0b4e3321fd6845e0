/*
 * Keeps a LOGFONTW description and a GDI font created from it. Construction, copying, assignment
 * and a new face all end in Recreate, which deletes the held font before creating the next. A copy
 * builds its own font from the copied description instead of sharing the handle, so each
 * destructor deletes only its own.
 */
#include "launcher/ui/FontWrapper.h"

#include <cwchar>

namespace {

constexpr size_t kFaceCapacity = LF_FACESIZE;  // 32 with the terminator

void CopyFace(LOGFONTW& logFont, const wchar_t* faceName) {
    // Zeroing the whole buffer first keeps the face terminated after a cut copy; a null face
    // leaves it empty.
    std::wmemset(logFont.lfFaceName, 0, kFaceCapacity);
    if (faceName != nullptr) std::wcsncpy(logFont.lfFaceName, faceName, kFaceCapacity - 1);
}

}  // namespace

FontWrapper::FontWrapper() {
    // A negative height asks for a character height, not a cell height.
    logFont_.lfHeight = -12;
    logFont_.lfWeight = FW_NORMAL;
    logFont_.lfCharSet = DEFAULT_CHARSET;
    logFont_.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont_.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont_.lfQuality = PROOF_QUALITY;
    logFont_.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
    CopyFace(logFont_, L"Times New Roman");
    Recreate();
}

FontWrapper::FontWrapper(const FontWrapper& other) : logFont_(other.logFont_), textColour_(other.textColour_) {
    Recreate();
}

FontWrapper& FontWrapper::operator=(const FontWrapper& other) {
    if (this != &other) {
        logFont_ = other.logFont_;
        textColour_ = other.textColour_;
        Recreate();
    }
    return *this;
}

FontWrapper::~FontWrapper() {
    if (font_ != nullptr) DeleteObject(font_);
}

std::wstring FontWrapper::SetFaceName(const wchar_t* faceName) {
    // Taken before CopyFace overwrites the buffer.
    std::wstring previous(logFont_.lfFaceName);
    CopyFace(logFont_, faceName);
    Recreate();
    return previous;
}

void FontWrapper::Recreate() {
    if (font_ != nullptr) DeleteObject(font_);
    font_ = CreateFontIndirectW(&logFont_);
}
