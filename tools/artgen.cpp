// Generates the launcher's artwork at build time, so that no picture is kept as a binary in the sources:
//   artgen <folder>
// writes splash.bmp (640 x 480, 24 bits, the ember glow behind a mountain keep), german_splash.bmp (the same
// scene under a cold blue glow, so the localised picture is told apart at a glance) and launcher.ico
// (16, 32 and 48 pixel images, 32 bits with alpha).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Add(Colour a, Colour b, double amount) {
    return {a.r + b.r * amount, a.g + b.g * amount, a.b + b.b * amount};
}

uint8_t Channel(double value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5);
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The scene, in pixel coordinates with y growing downwards.
struct Scene {
    Colour glow;  // the light behind the keep
    Colour sparks;
};

// Height of the far and near ridges at column x (smaller is higher on screen).
double FarRidge(double x) {
    return 300 - 60 * std::fabs(std::sin(x / 97.0)) - 25 * std::fabs(std::sin(x / 31.0 + 1.3));
}

double NearRidge(double x) {
    const double peak = 250 + std::fabs(x - 320) * 0.55;  // the keep's hill in the middle
    return std::min(peak, 380 - 30 * std::fabs(std::sin(x / 53.0 + 0.4)));
}

// The keep on the central hill: a hall, two towers and battlements.
bool InKeep(double x, double y) {
    auto box = [&](double left, double top, double right, double bottom) {
        return x >= left && x < right && y >= top && y < bottom;
    };
    const double base = 262;
    if (box(285, 205, 355, base)) return true;                              // hall
    if (box(262, 165, 290, base) || box(350, 175, 378, base)) return true;  // towers
    if (box(308, 150, 332, 205)) return true;                               // keep tower
    for (double left : {262.0, 272.0, 282.0}) if (box(left, 157, left + 6, 165)) return true;
    for (double left : {350.0, 360.0, 370.0}) if (box(left, 167, left + 6, 175)) return true;
    for (double left : {308.0, 317.0, 326.0}) if (box(left, 142, left + 6, 150)) return true;
    return false;
}

bool IsWindowLight(double x, double y) {
    auto box = [&](double left, double top) { return x >= left && x < left + 4 && y >= top && y < top + 7; };
    return box(318, 168) || box(273, 185) || box(361, 195) || box(300, 225) || box(336, 225);
}

Colour ScenePixel(const Scene& scene, int px, int py) {
    const double x = px + 0.5, y = py + 0.5;
    const Colour night{8, 7, 18}, dusk{46, 20, 22};
    Colour sky = Mix(night, dusk, std::pow(std::clamp(y / 320.0, 0.0, 1.0), 1.6));
    const double dx = (x - 320) / 230.0, dy = (y - 250) / 150.0;
    sky = Add(sky, scene.glow, std::exp(-(dx * dx + dy * dy)) * 0.85);

    if (InKeep(x, y)) return IsWindowLight(x, y) ? Mix(scene.glow, Colour{255, 230, 170}, 0.4) : Colour{6, 5, 8};
    const double near = NearRidge(x);
    if (y >= near) {
        // Rim light along the near ridge, fading into the dark foreground.
        const double rim = std::exp(-(y - near) / 3.0) * std::exp(-std::fabs(x - 320) / 160.0);
        return Add(Mix(Colour{14, 10, 12}, Colour{4, 4, 6}, std::clamp((y - near) / 120.0, 0.0, 1.0)), scene.glow,
                   rim * 0.5);
    }
    if (y >= FarRidge(x)) return Mix(sky, Colour{20, 14, 22}, 0.75);

    // Sparks rising from the glow: a fixed scatter, the same in every build.
    uint32_t seed = static_cast<uint32_t>(px / 3) * 2654435761u ^ static_cast<uint32_t>(py / 3) * 40503u;
    seed ^= seed >> 13;
    seed *= 0x5bd1e995u;
    seed ^= seed >> 15;
    if (seed % 997 == 0 && y < 260) return Add(sky, scene.sparks, 0.9);
    return sky;
}

std::vector<uint8_t> SplashBitmap(const Scene& scene) {
    const int width = 640, height = 480;
    const uint32_t rowSize = (width * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowSize * height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLittle(out, 14 + 40 + pixelBytes, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 14 + 40, 4);  // pixel data offset
    PutLittle(out, 40, 4);       // BITMAPINFOHEADER
    PutLittle(out, width, 4);
    PutLittle(out, height, 4);   // bottom-up rows
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    PutLittle(out, 0, 4);        // uncompressed
    PutLittle(out, pixelBytes, 4);
    PutLittle(out, 2835, 4);     // 72 dots per inch
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            const Colour c = ScenePixel(scene, column, row);
            out.push_back(Channel(c.b));
            out.push_back(Channel(c.g));
            out.push_back(Channel(c.r));
        }
        for (uint32_t pad = width * 3; pad < rowSize; ++pad) out.push_back(0);
    }
    return out;
}

// The icon: the keep against an ember disc on a dark rounded square, drawn at the image's own size.
uint32_t IconPixel(int size, int px, int py) {
    const double u = (px + 0.5) / size, v = (py + 0.5) / size;  // 0..1
    const double corner = 0.18;
    const double cx = std::clamp(u, corner, 1 - corner), cy = std::clamp(v, corner, 1 - corner);
    const double outside = std::hypot(u - cx, v - cy) - corner;
    const double alpha = std::clamp(0.5 - outside * size, 0.0, 1.0);
    if (alpha <= 0) return 0;

    const double dx = u - 0.5, dy = v - 0.45;
    const double glow = std::exp(-(dx * dx + dy * dy) / 0.12);
    Colour c = Add(Colour{16, 10, 14}, Colour{255, 120, 30}, glow);
    const double x = 160 + u * 320, y = 105 + v * 240;  // the scene's keep, framed to fill the icon
    const bool keep = InKeep(x, y) || y >= NearRidge(x);
    if (keep) c = Colour{10, 8, 12};
    const uint32_t a = Channel(alpha * 255);
    return a << 24 | uint32_t(Channel(c.r * alpha)) << 16 | uint32_t(Channel(c.g * alpha)) << 8 |
           Channel(c.b * alpha);
}

std::vector<uint8_t> IconImage(int size) {
    std::vector<uint8_t> out;
    PutLittle(out, 40, 4);
    PutLittle(out, size, 4);
    PutLittle(out, size * 2, 4);  // colour rows and mask rows
    PutLittle(out, 1, 2);
    PutLittle(out, 32, 2);
    PutLittle(out, 0, 4);
    const uint32_t maskRow = ((size + 31) / 32) * 4;
    PutLittle(out, size * size * 4 + maskRow * size, 4);
    for (int i = 0; i < 4; ++i) PutLittle(out, 0, 4);
    std::vector<uint8_t> mask(maskRow * size, 0);
    for (int row = size - 1; row >= 0; --row) {
        const int maskIndex = size - 1 - row;
        for (int column = 0; column < size; ++column) {
            const uint32_t pixel = IconPixel(size, column, row);
            PutLittle(out, pixel, 4);
            // Fully transparent pixels are also marked in the mask, for systems that ignore alpha.
            if ((pixel >> 24) == 0) mask[maskIndex * maskRow + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
        }
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

std::vector<uint8_t> IconFile() {
    const int sizes[] = {16, 32, 48};
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) images.push_back(IconImage(size));
    std::vector<uint8_t> out;
    PutLittle(out, 0, 2);
    PutLittle(out, 1, 2);  // icon
    PutLittle(out, 3, 2);
    uint32_t offset = 6 + 16 * 3;
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<uint8_t>(sizes[i]));
        out.push_back(static_cast<uint8_t>(sizes[i]));
        out.push_back(0);  // no palette
        out.push_back(0);
        PutLittle(out, 1, 2);   // planes
        PutLittle(out, 32, 2);  // bits per pixel
        PutLittle(out, static_cast<uint32_t>(images[i].size()), 4);
        PutLittle(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Scene ember{{255, 110, 25}, {255, 190, 90}};
    const Scene frost{{40, 130, 255}, {170, 220, 255}};
    bool ok = WriteFile(folder + "/splash.bmp", SplashBitmap(ember));
    ok = WriteFile(folder + "/german_splash.bmp", SplashBitmap(frost)) && ok;
    ok = WriteFile(folder + "/launcher.ico", IconFile()) && ok;
    return ok ? 0 : 1;
}
