// Pictures decoded from real files: loose, out of a BIG archive, missing, corrupt, and the artwork the
// build draws.
#include <windows.h>

#include <gtest/gtest.h>

#include "launcher/files/FileSystem.h"
#include "launcher/ui/ImageWrapper.h"
#include "tests/support/BuildTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/win/ui/TestBitmaps.h"

using namespace testbitmaps;

namespace {

// One picture to write and decode: its pixel size, its bit depth, and the single colour MakeBmp
// fills it with, which must come back unchanged.
struct DecodeCase {
    const char* name;
    int width, height, bitsPerPixel;
    COLORREF colour;
};

class ImageWrapperDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ImageWrapperDecode, LooseFileKeepsSizeDepthAndColour) {
    const DecodeCase& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"picture.bmp", MakeBmp(c.width, c.height, c.colour, c.bitsPerPixel)));
    ImageWrapper image;
    EXPECT_TRUE(image.LoadFromFile(dir.PathOf(L"picture.bmp")));
    ASSERT_FALSE(image.IsNull());
    const SIZE size = BitmapSize(image.Handle());
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
    EXPECT_EQ(BitsPerPixel(image.Handle()), c.bitsPerPixel);
    // The last pixel in both directions is checked, so a wrong row length or a short read shows up
    // there rather than at the first pixel.
    EXPECT_EQ(PixelAt(image.Handle(), c.width - 1, c.height - 1), c.colour);
}

// The 37-pixel width at 24 bits needs 111 bytes per row, padded to 112 in the file, so the loader
// must honour BMP row padding; the 16-pixel indexed case needs none and goes through the palette
// instead.
INSTANTIATE_TEST_SUITE_P(Pictures, ImageWrapperDecode,
                         ::testing::Values(DecodeCase{"TrueColour", 37, 21, 24, RGB(200, 90, 20)},
                                           DecodeCase{"Indexed", 16, 9, 8, RGB(30, 60, 250)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageWrapper, ArchiveMemberDecodesWhenNoLooseFileExists) {
    TempFolder dir;
    const std::vector<uint8_t> bmp = MakeBmp(12, 34, RGB(10, 200, 30));
    // The member is stored under the same relative name later passed to LoadFromFile, so the
    // picture can only be found through the mounted archive.
    ASSERT_TRUE(dir.WriteFile(L"art.big", MakeBig({{"Launcher\\splash.bmp", std::string(bmp.begin(), bmp.end())}})));
    FileSystem files;
    ASSERT_TRUE(files.MountArchive(dir.PathOf(L"art.big")));

    ImageWrapper image;
    // This overload takes the FileSystem whose mounted archives are searched when no loose file is
    // found.
    EXPECT_TRUE(image.LoadFromFile(L"Launcher\\splash.bmp", files));
    const SIZE size = BitmapSize(image.Handle());
    EXPECT_EQ(size.cx, 12);
    EXPECT_EQ(size.cy, 34);
    EXPECT_EQ(PixelAt(image.Handle(), 0, 0), RGB(10, 200, 30));
}

TEST(ImageWrapper, MissingFileLeavesTheHolderEmpty) {
    TempFolder dir;
    ImageWrapper image;
    EXPECT_FALSE(image.LoadFromFile(dir.PathOf(L"absent.bmp")));
    EXPECT_TRUE(image.IsNull());
}

struct CorruptCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class ImageWrapperCorrupt : public ::testing::TestWithParam<CorruptCase> {};

// Every corrupt input must make the load return false with no bitmap kept in the holder.
TEST_P(ImageWrapperCorrupt, GivesNoBitmap) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"broken.bmp", GetParam().bytes));
    ImageWrapper image;
    EXPECT_FALSE(image.LoadFromFile(dir.PathOf(L"broken.bmp")));
    EXPECT_TRUE(image.IsNull());
}

std::vector<uint8_t> Truncated() {
    std::vector<uint8_t> bmp = MakeBmp(64, 64, RGB(1, 2, 3));
    bmp.resize(60);  // the header promises pixels that are not there
    return bmp;
}

std::vector<uint8_t> HugeDimensions() {
    std::vector<uint8_t> bmp = MakeBmp(4, 4, RGB(1, 2, 3));
    // With the height of 4 left as is, the header now claims far more pixel bytes than the file
    // holds, so the decoder must refuse rather than allocate or read that much.
    bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0xFF, bmp[21] = 0x7F;  // width 2^31 - 1
    return bmp;
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImageWrapperCorrupt,
                         ::testing::Values(CorruptCase{"Empty", {}},
                                           CorruptCase{"NotAPicture", {'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3}},
                                           CorruptCase{"Truncated", Truncated()},
                                           CorruptCase{"HugeDimensions", HugeDimensions()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two holders load the same file: the first keeps its bitmap until it leaves scope, the second
// hands its bitmap out through Detach.
TEST(ImageWrapper, HolderDeletesItsBitmapButNotADetachedOne) {
    TempFolder dir;
    ASSERT_TRUE(dir.WriteFile(L"picture.bmp", MakeBmp(8, 8, RGB(9, 9, 9))));
    HBITMAP kept = nullptr;
    HBITMAP detached = nullptr;
    {
        ImageWrapper first, second;
        ASSERT_TRUE(first.LoadFromFile(dir.PathOf(L"picture.bmp")));
        ASSERT_TRUE(second.LoadFromFile(dir.PathOf(L"picture.bmp")));
        kept = first.Handle();
        detached = second.Detach();
        EXPECT_TRUE(second.IsNull());
    }
    // Once the first holder is gone its handle no longer names a GDI object, so GetObjectType
    // reports 0.
    EXPECT_EQ(GetObjectType(kept), 0u);
    // The detached bitmap outlives its holder and is the test's to delete.
    EXPECT_EQ(GetObjectType(detached), static_cast<DWORD>(OBJ_BITMAP));
    DeleteObject(detached);
}

// The pictures the build draws for the installation: full size, and the german one in another hue.
TEST(ImageWrapper, GeneratedSplashPicturesDecode) {
    ImageWrapper ember, frost;
    // Both pictures come from the build tree, not a temporary folder, so this test needs the
    // build's art output in place.
    ASSERT_TRUE(ember.LoadFromFile(BuildRoot() + L"\\art\\splash.bmp"));
    ASSERT_TRUE(frost.LoadFromFile(BuildRoot() + L"\\art\\german_splash.bmp"));
    for (HBITMAP bitmap : {ember.Handle(), frost.Handle()}) {
        EXPECT_EQ(BitmapSize(bitmap).cx, 640);
        EXPECT_EQ(BitmapSize(bitmap).cy, 480);
        EXPECT_EQ(BitsPerPixel(bitmap), 24);
    }
    // Just beside the keep, in the glow: warm in the one, cold in the other.
    const COLORREF warm = PixelAt(ember.Handle(), 240, 200);
    const COLORREF cold = PixelAt(frost.Handle(), 240, 200);
    // A margin of 60 on channels of 0 to 255 asks for a clear tint, not a near-grey pixel leaning
    // slightly one way.
    EXPECT_GT(GetRValue(warm), GetBValue(warm) + 60);
    EXPECT_GT(GetBValue(cold), GetRValue(cold) + 60);
}

// The program's icon carries the three sizes the shell asks for.
TEST(LauncherIcon, HasSixteenThirtyTwoAndFortyEightPixelImages) {
    for (int size : {16, 32, 48}) {
        HICON icon =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(132), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_EQ(BitmapSize(info.hbmColor).cx, size);
        // GetIconInfo hands back new colour and mask bitmaps, which the caller must delete.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(132), MAKEINTRESOURCEW(14));  // icon group
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, group)));
    ASSERT_NE(directory, nullptr);
    // An icon group directory starts with two 16-bit words, reserved and type, then the
    // little-endian 16-bit image count at bytes 4 and 5.
    EXPECT_EQ(directory[4] | directory[5] << 8, 3);  // image count
}

}  // namespace
