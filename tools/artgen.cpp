// Generates the launcher's artwork and sounds at build time, so that no picture or sound is kept as a binary
// in the sources:
//   artgen <folder>
// writes splash.bmp (640 x 480, 24 bits, the ember glow behind a mountain keep), german_splash.bmp (the same
// scene under a cold blue glow, so the localised picture is told apart at a glance), launcher.ico (16, 32 and
// 48 pixel images, 32 bits with alpha), the three button strips strip_menu.bmp (488 x 35), strip_left.bmp and
// strip_right.bmp (140 x 35), 24 bits, four frames each, the menu's background ivl.bmp (800 x 600), the
// banners 480banner.bmp (480 x 100) and 640banner.bmp (640 x 100), the trailer buttons' strips
// thornkeepbutton.bmp (4 x 238 by 290) and ashenmerebutton.bmp (4 x 237 by 290), all 24 bits, and the menu's
// sounds sound_hover.wav, sound_click.wav (16-bit stereo 48 kHz) and sound_slide.wav (16-bit mono 48 kHz).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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
    const double base = 286;                    // reaches below the hill's flanks, so the walls stand on the ground
    if (box(285, 205, 355, base)) return true;  // hall
    if (box(262, 165, 290, base) || box(350, 175, 378, base)) return true;  // towers
    if (box(308, 150, 332, 205)) return true;                               // keep tower
    for (double left : {262.0, 272.0, 282.0})
        if (box(left, 157, left + 6, 165)) return true;
    for (double left : {350.0, 360.0, 370.0})
        if (box(left, 167, left + 6, 175)) return true;
    for (double left : {308.0, 317.0, 326.0})
        if (box(left, 142, left + 6, 150)) return true;
    return false;
}

bool IsWindowLight(double x, double y) {
    auto box = [&](double left, double top) { return x >= left && x < left + 4 && y >= top && y < top + 7; };
    return box(318, 168) || box(273, 185) || box(361, 195) || box(300, 225) || box(336, 225);
}

// The scene at a point of its own 640 x 480 frame; every picture samples it with its own framing.
Colour ScenePixelAt(const Scene& scene, double x, double y) {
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
    const auto cellX = static_cast<uint32_t>(std::floor(x / 3)), cellY = static_cast<uint32_t>(std::floor(y / 3));
    uint32_t seed = cellX * 2654435761u ^ cellY * 40503u;
    seed ^= seed >> 13;
    seed *= 0x5bd1e995u;
    seed ^= seed >> 15;
    if (seed % 997 == 0 && y < 260) return Add(sky, scene.sparks, 0.9);
    return sky;
}

Colour ScenePixel(const Scene& scene, int px, int py) {
    return ScenePixelAt(scene, px + 0.5, py + 0.5);
}

// A view of the scene: picture pixel (px, py) shows the scene point centre + (p - pictureCentre) * scale.
struct View {
    double centreX, centreY;  // scene point at the middle of the picture
    double scale;             // scene units per picture pixel
};

Colour ViewPixel(const Scene& scene, const View& view, int width, int height, int px, int py) {
    return ScenePixelAt(scene, view.centreX + (px + 0.5 - width / 2.0) * view.scale,
                        view.centreY + (py + 0.5 - height / 2.0) * view.scale);
}

// An uncompressed 24-bit bottom-up bitmap file; pixel(column, row) gives the colour, row 0 at the top.
std::vector<uint8_t> Bitmap24(int width, int height, const std::function<Colour(int, int)>& pixel) {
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
    PutLittle(out, height, 4);  // bottom-up rows
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    PutLittle(out, 0, 4);  // uncompressed
    PutLittle(out, pixelBytes, 4);
    PutLittle(out, 2835, 4);  // 72 dots per inch
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            const Colour c = pixel(column, row);
            out.push_back(Channel(c.b));
            out.push_back(Channel(c.g));
            out.push_back(Channel(c.r));
        }
        for (uint32_t pad = width * 3; pad < rowSize; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> SplashBitmap(const Scene& scene) {
    return Bitmap24(640, 480, [&](int column, int row) { return ScenePixel(scene, column, row); });
}

// The menu's background, 800 x 600: the splash scene enlarged, with the bottom band under the button strip
// (rows 536 to 571, from the left arrow to the right one) fading to near black, so that the black fields of the
// glowing buttons sit on darkness rather than on a busy picture.
constexpr int kMenuWidth = 800, kMenuHeight = 600;
constexpr double kMenuBandTop = 536;

Colour MenuPixel(const Scene& scene, int px, int py) {
    const View view{320, 232, 0.8};
    const Colour c = ViewPixel(scene, view, kMenuWidth, kMenuHeight, px, py);
    // Darken from 40 rows above the band down to its top; below that only a faint warm tint remains.
    const double fade = std::clamp((py + 0.5 - (kMenuBandTop - 40)) / 34.0, 0.0, 1.0);
    const Colour band{5, 4, 6};
    Colour out = Mix(c, band, fade * fade * (3 - 2 * fade));
    // A thin ember line marks the band's upper edge.
    const double line = std::exp(-std::pow((py + 0.5 - (kMenuBandTop - 12)) / 1.2, 2)) *
                        std::exp(-std::pow((px + 0.5 - 400) / 260.0, 2));
    return Add(out, scene.glow, line * 0.35);
}

std::vector<uint8_t> MenuBitmap(const Scene& scene) {
    return Bitmap24(kMenuWidth, kMenuHeight, [&](int column, int row) { return MenuPixel(scene, column, row); });
}

// The banners at the top of the language, update and replay windows: a wide slice of the scene around the
// keep, 100 rows high so that it ends above the first control under it in each of those windows.
constexpr int kBannerHeight = 100;

std::vector<uint8_t> BannerBitmap(const Scene& scene, int width) {
    const View view{320, 218, 1.6};
    return Bitmap24(width, kBannerHeight, [&](int column, int row) {
        Colour c = ViewPixel(scene, view, width, kBannerHeight, column, row);
        // A dark one-pixel rim, so the banner reads as a plate on the grey dialog.
        if (column == 0 || row == 0 || column == width - 1 || row == kBannerHeight - 1)
            c = Mix(c, Colour{0, 0, 0}, 0.7);
        return c;
    });
}

// The trailer buttons: four frames of a box picture of another game, 290 rows high so that the buttons, which
// take one frame's size, end above the dialog's Close button. Frame 0 normal, 1 pushed (darker, pressed in),
// 2 hover (brighter, gold rim), 3 disabled (grey). The frames are drawn opaque: these strips have no mask.
constexpr int kTrailerHeight = 290;

struct Trailer {
    Scene scene;
    Colour rim;
    double waterLine;  // scene row below which a lake mirrors the scene; 0 for none
};

Colour TrailerScene(const Trailer& trailer, double x, double y) {
    if (trailer.waterLine <= 0 || y < trailer.waterLine) return ScenePixelAt(trailer.scene, x, y);
    // The lake: the scene mirrored at the water line, darkened and rippled.
    const double depth = y - trailer.waterLine;
    const double ripple = 1.5 * std::sin(depth * 0.9 + x * 0.05);
    const Colour mirrored = ScenePixelAt(trailer.scene, x + ripple, trailer.waterLine - depth);
    return Mix(mirrored, Colour{10, 14, 24}, std::clamp(0.35 + depth / 120.0, 0.0, 0.9));
}

Colour TrailerPixel(const Trailer& trailer, int frameWidth, int px, int py) {
    const int frame = std::min(px / frameWidth, 3);
    const int x = px % frameWidth;
    // Pushed: the picture shifts one pixel down and right, as if pressed in.
    const int shift = frame == 1 ? 1 : 0;
    const View view{320, 215, 1.0};
    Colour c = TrailerScene(trailer, view.centreX + (x - shift + 0.5 - frameWidth / 2.0) * view.scale,
                            view.centreY + (py - shift + 0.5 - kTrailerHeight / 2.0) * view.scale);
    const int edge = std::min({x, py, frameWidth - 1 - x, kTrailerHeight - 1 - py});
    Colour rim = trailer.rim;
    if (frame == 1) c = Mix(c, Colour{0, 0, 0}, 0.3);
    if (frame == 2) {
        c = {c.r * 1.35, c.g * 1.35, c.b * 1.35};  // lit, while the silhouettes stay dark
        rim = Colour{255, 215, 90};
    }
    if (edge < 4) c = Mix(rim, Colour{0, 0, 0}, edge * 0.18);
    if (frame == 3) {
        const double grey = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
        c = Mix(Colour{grey, grey, grey}, Colour{60, 60, 60}, 0.4);
    }
    return c;
}

std::vector<uint8_t> TrailerBitmap(const Trailer& trailer, int frameWidth) {
    return Bitmap24(frameWidth * 4, kTrailerHeight,
                    [&](int column, int row) { return TrailerPixel(trailer, frameWidth, column, row); });
}

// Button strips: four frames side by side, each a black rounded field with a glowing border: orange-red
// (normal), yellow with a red outline (pushed), green (hover or focus), grey (disabled). Black is the strips'
// mask colour, so the field and everything outside the glow stay exactly black and let the panel show.
enum class Chevron { None, Left, Right };

const Colour kFrameGlow[4] = {{255, 72, 16}, {255, 226, 40}, {60, 235, 80}, {150, 150, 150}};

// Signed distance from the border of the rounded field (negative inside).
double FieldDistance(double x, double y, double width, double height) {
    const double inset = 3.5, radius = 9.0;
    const double halfW = width / 2 - inset, halfH = height / 2 - inset;
    const double qx = std::fabs(x - width / 2) - (halfW - radius);
    const double qy = std::fabs(y - height / 2) - (halfH - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Distance from a chevron ("<" or ">") of two strokes centred in the field.
double ChevronDistance(double x, double y, double width, double height, Chevron chevron) {
    const double cx = width / 2, cy = height / 2, reach = 6.0;
    const double tipX = chevron == Chevron::Left ? cx - reach / 2 : cx + reach / 2;
    const double endX = chevron == Chevron::Left ? cx + reach / 2 : cx - reach / 2;
    auto segment = [&](double ax, double ay, double bx, double by) {
        const double vx = bx - ax, vy = by - ay;
        const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
        return std::hypot(x - ax - vx * t, y - ay - vy * t);
    };
    return std::min(segment(tipX, cy, endX, cy - 7), segment(tipX, cy, endX, cy + 7));
}

Colour StripPixel(int frameWidth, int height, Chevron chevron, int px, int py) {
    const int frame = std::min(px / frameWidth, 3);
    const double x = px % frameWidth + 0.5, y = py + 0.5;
    const Colour glow = kFrameGlow[frame];
    const double d = FieldDistance(x, y, frameWidth, height);
    double ring = std::exp(-(d * d) / 1.2);                 // the bright border line
    double halo = d > 0 ? std::exp(-d / 1.4) * 0.55 : 0.0;  // glow spreading outwards
    double inner = d < 0 ? std::exp(d / 1.1) * 0.35 : 0.0;  // a faint rim inside the field
    Colour c = Add(Colour{0, 0, 0}, glow, std::min(1.0, ring + halo + inner));
    if (frame == 1 && d > 1.2 && d < 3.2) c = Colour{220, 24, 16};  // the pushed frame's red outline
    if (chevron != Chevron::None) {
        const double stroke = ChevronDistance(x, y, frameWidth, height, chevron);
        const double ink = std::clamp(2.0 - stroke, 0.0, 1.0);
        c = Mix(c, Mix(glow, Colour{255, 255, 255}, 0.25), ink);
    }
    // Faint values would round to dark non-black pixels that show as a dirty rim: cut them to the mask.
    if (c.r < 12 && c.g < 12 && c.b < 12) return Colour{0, 0, 0};
    return c;
}

std::vector<uint8_t> StripBitmap(int frameWidth, Chevron chevron) {
    const int height = 35;
    return Bitmap24(frameWidth * 4, height,
                    [&](int column, int row) { return StripPixel(frameWidth, height, chevron, column, row); });
}

// Sounds: 16-bit PCM at 48 kHz, synthesised from decaying sines.
constexpr int kSampleRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// One sample per channel per frame, each in -1..1.
using SoundFrame = std::vector<double>;

std::vector<uint8_t> WaveFile(int channels, int frames, const std::function<SoundFrame(double)>& sample) {
    const uint32_t blockAlign = channels * 2;
    const uint32_t dataBytes = frames * blockAlign;
    std::vector<uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
    PutLittle(out, 4 + 8 + 16 + 8 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);  // PCM
    PutLittle(out, channels, 2);
    PutLittle(out, kSampleRate, 4);
    PutLittle(out, kSampleRate * blockAlign, 4);
    PutLittle(out, blockAlign, 2);
    PutLittle(out, 16, 2);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    PutLittle(out, dataBytes, 4);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Short fades at both ends, so the sound starts and stops without a crack.
        const double fade = std::min({1.0, t / 0.002, (frames - 1 - i) / (0.004 * kSampleRate)});
        const SoundFrame values = sample(t);
        for (int channel = 0; channel < channels; ++channel) {
            const double v = std::clamp(values[channel] * fade, -1.0, 1.0);
            PutLittle(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
        }
    }
    return out;
}

double Tone(double t, double frequency, double decay) {
    return std::sin(2 * kPi * frequency * t) * std::exp(-t / decay);
}

// A soft tick when the pointer enters a button: 50 ms, slightly wider in the right channel.
std::vector<uint8_t> HoverSound() {
    return WaveFile(2, kSampleRate * 50 / 1000, [](double t) {
        const double tick = 0.30 * Tone(t, 2400, 0.008) + 0.15 * Tone(t, 3600, 0.004);
        return SoundFrame{tick, 0.9 * tick + 0.1 * Tone(t, 2450, 0.008)};
    });
}

// A click: a short knock followed by a falling two-note blip, 580 ms.
std::vector<uint8_t> ClickSound() {
    return WaveFile(2, kSampleRate * 580 / 1000, [](double t) {
        const double knock = 0.35 * Tone(t, 180, 0.015) + 0.2 * Tone(t, 1900, 0.003);
        const double second = t > 0.07 ? 0.22 * Tone(t - 0.07, 660, 0.12) : 0.0;
        const double first = 0.25 * Tone(t, 990, 0.09);
        const double left = knock + first + second, right = knock + 0.8 * first + 1.1 * second;
        return SoundFrame{left, right};
    });
}

// A chime as the menu strip slides: a soft rising sweep under three bell notes, 720 ms, mono.
std::vector<uint8_t> SlideSound() {
    return WaveFile(1, kSampleRate * 720 / 1000, [](double t) {
        const double sweepPhase = 2 * kPi * (300 * t + 400 * t * t);
        const double sweep = 0.12 * std::sin(sweepPhase) * std::sin(kPi * std::min(t / 0.4, 1.0));
        double bells = 0;
        const double notes[] = {659.25, 830.61, 987.77};  // E5, G#5, B5
        for (int i = 0; i < 3; ++i) {
            const double start = 0.06 * i;
            if (t >= start)
                bells += 0.16 * (Tone(t - start, notes[i], 0.22) + 0.3 * Tone(t - start, 2 * notes[i], 0.1));
        }
        return SoundFrame{sweep + bells};
    });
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
    return a << 24 | uint32_t(Channel(c.r * alpha)) << 16 | uint32_t(Channel(c.g * alpha)) << 8 | Channel(c.b * alpha);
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
            if ((pixel >> 24) == 0)
                mask[maskIndex * maskRow + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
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
    ok = WriteFile(folder + "/strip_menu.bmp", StripBitmap(122, Chevron::None)) && ok;
    ok = WriteFile(folder + "/strip_left.bmp", StripBitmap(35, Chevron::Left)) && ok;
    ok = WriteFile(folder + "/strip_right.bmp", StripBitmap(35, Chevron::Right)) && ok;
    ok = WriteFile(folder + "/ivl.bmp", MenuBitmap(ember)) && ok;
    ok = WriteFile(folder + "/480banner.bmp", BannerBitmap(ember, 480)) && ok;
    ok = WriteFile(folder + "/640banner.bmp", BannerBitmap(ember, 640)) && ok;
    const Trailer thornkeep{{{200, 30, 40}, {255, 120, 110}}, {150, 40, 30}, 0};
    const Trailer ashenmere{{{150, 150, 190}, {230, 230, 255}}, {110, 120, 150}, 300};
    ok = WriteFile(folder + "/thornkeepbutton.bmp", TrailerBitmap(thornkeep, 238)) && ok;
    ok = WriteFile(folder + "/ashenmerebutton.bmp", TrailerBitmap(ashenmere, 237)) && ok;
    ok = WriteFile(folder + "/sound_hover.wav", HoverSound()) && ok;
    ok = WriteFile(folder + "/sound_click.wav", ClickSound()) && ok;
    ok = WriteFile(folder + "/sound_slide.wav", SlideSound()) && ok;
    return ok ? 0 : 1;
}
