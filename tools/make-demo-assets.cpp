// Makes the demo's picture, plim256b.bmp, and the palette files that go beside it.
//
// The picture is 256 x 256 pixels of 8 bits: a house under a sky, with the sun at the top
// left, a chimney on the right and the door left of the middle, so that a turn in the wrong
// direction or a mirror image shows at a glance. Each part uses its own range of palette
// indexes, shaded across it, so that most of the 256 colours appear and a palette file can
// recolour the parts one by one. Index 0 is the calm slate of the area around the picture.
//
// With a second folder it also makes the programs' icons there, as a desktop's icon theme
// holds them: <icons>/<N>x<N>/apps/<name>.png, the picture turned on a slate tile inside a
// turning arrow, in the day colours for the demo and the dusk colours for the showcase.
//
//   make-demo-assets <folder> [<icons folder>]
#include "PngFile.h"
#include "platform/bmp/BmpImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

constexpr int Size = 256;

// Index ranges of the parts of the picture.
struct Range {
    int first, count;
    std::uint8_t At(double t) const { // t in 0 .. 1 across the range
        t = std::clamp(t, 0.0, 1.0);
        return static_cast<std::uint8_t>(first + std::lround(t * (count - 1)));
    }
};
constexpr Range Sky{1, 64}, Sun{65, 32}, Wall{97, 48}, Roof{145, 32}, Grass{177, 48}, Door{225, 16},
    Glass{241, 15};

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The colours of the picture's own palette: one gradient per part.
std::vector<Rgb> DayColours() {
    std::vector<Rgb> c(256, Rgb{0, 0, 0});
    c[0] = {52, 60, 74}; // slate
    auto ramp = [&](Range r, Rgb from, Rgb to) {
        for (int i = 0; i < r.count; ++i)
            c[std::size_t(r.first + i)] = Mix(from, to, i / double(r.count - 1));
    };
    ramp(Sky, {70, 130, 220}, {200, 230, 250});
    ramp(Sun, {255, 250, 190}, {250, 150, 30});
    ramp(Wall, {200, 70, 50}, {120, 40, 30});
    ramp(Roof, {90, 50, 40}, {40, 25, 20});
    ramp(Grass, {120, 200, 70}, {30, 100, 30});
    ramp(Door, {150, 100, 50}, {80, 50, 20});
    ramp(Glass, {250, 240, 150}, {200, 170, 60});
    c[255] = {255, 255, 255};
    return c;
}

// The same parts at dusk: the palette that color1.pal holds.
std::vector<Rgb> DuskColours() {
    std::vector<Rgb> c(256, Rgb{0, 0, 0});
    c[0] = {30, 24, 40};
    auto ramp = [&](Range r, Rgb from, Rgb to) {
        for (int i = 0; i < r.count; ++i)
            c[std::size_t(r.first + i)] = Mix(from, to, i / double(r.count - 1));
    };
    ramp(Sky, {40, 30, 90}, {240, 120, 90});
    ramp(Sun, {255, 220, 160}, {230, 80, 40});
    ramp(Wall, {110, 60, 90}, {60, 30, 60});
    ramp(Roof, {50, 30, 50}, {20, 15, 25});
    ramp(Grass, {50, 80, 60}, {15, 35, 30});
    ramp(Door, {70, 50, 60}, {40, 25, 35});
    ramp(Glass, {255, 230, 120}, {255, 180, 60});
    c[255] = {255, 240, 200};
    return c;
}

std::vector<Rgb> Greys() {
    std::vector<Rgb> c(256);
    for (int i = 0; i < 256; ++i) c[std::size_t(i)] = {double(i), double(i), double(i)};
    return c;
}

std::vector<Rgb> Warm() {
    std::vector<Rgb> c(256);
    for (int i = 0; i < 256; ++i) {
        double t = i / 255.0;
        c[std::size_t(i)] = t < 0.5 ? Mix({20, 0, 0}, {230, 60, 0}, t * 2)
                                    : Mix({230, 60, 0}, {255, 240, 170}, t * 2 - 1);
    }
    return c;
}

std::vector<Rgb> Rainbow() {
    std::vector<Rgb> c(256);
    for (int i = 0; i < 256; ++i) {
        double h = i / 256.0 * 6;
        double x = 1 - std::fabs(std::fmod(h, 2) - 1);
        Rgb rgb = h < 1   ? Rgb{1, x, 0}
                  : h < 2 ? Rgb{x, 1, 0}
                  : h < 3 ? Rgb{0, 1, x}
                  : h < 4 ? Rgb{0, x, 1}
                  : h < 5 ? Rgb{x, 0, 1}
                          : Rgb{1, 0, x};
        c[std::size_t(i)] = {rgb.r * 255, rgb.g * 255, rgb.b * 255};
    }
    return c;
}

std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Pixel (x, y), y counted from the top.
std::uint8_t PixelAt(int x, int y) {
    const double fx = x + 0.5, fy = y + 0.5;
    // A little deterministic texture, so that neighbouring indexes alternate.
    const double grain = ((x * 7 + y * 13) % 5) / 4.0 - 0.5;

    const double groundTop = 200;
    // The sun at the top left, with a soft rim.
    const double sunDistance = std::hypot(fx - 52, fy - 50);
    // The house: walls 60..196 wide, 120..200 high, with a roof above.
    const bool inWall = fx >= 60 && fx < 196 && fy >= 120 && fy < groundTop;
    const bool inRoof = fy >= 70 && fy < 120 && std::fabs(fx - 128) < (fy - 70) * 1.5 + 8;
    const bool inChimney = fx >= 160 && fx < 178 && fy >= 62 && fy < 100;
    const bool inDoor = fx >= 84 && fx < 112 && fy >= 148 && fy < groundTop;
    const bool inWindow = fx >= 136 && fx < 176 && fy >= 136 && fy < 168;
    const bool inFrame = inWindow && (std::fabs(fx - 156) < 2 || std::fabs(fy - 152) < 2);
    const bool inKnob = std::hypot(fx - 106, fy - 176) < 2.5;

    if (inKnob) return 255;
    if (inFrame) return Door.At(0.2);
    if (inWindow) return Glass.At((fy - 136) / 32 + grain * 0.1);
    if (inDoor) return Door.At((fx - 84) / 28 + grain * 0.2);
    if (inChimney) return Wall.At(0.7 + grain * 0.2);
    if (inWall) {
        // Brick courses: every 8 pixels, offset every other course.
        const int course = (y - 120) / 8;
        const bool joint = (y - 120) % 8 == 0 || (x + (course % 2) * 8) % 16 == 0;
        return joint ? Roof.At(0.9) : Wall.At((fx - 60) / 136 * 0.6 + grain * 0.25 + 0.15);
    }
    if (inRoof) return Roof.At((fy - 70) / 50 + grain * 0.15);
    if (fy >= groundTop) {
        const double wave = std::sin(fx / 9.0) * 3;
        return Grass.At((fy - groundTop + wave) / 56 + grain * 0.2);
    }
    if (sunDistance < 30) return Sun.At(sunDistance / 30 + grain * 0.05);
    if (sunDistance < 44 && std::fmod(std::atan2(fy - 50, fx - 52) + 7, 0.5236) < 0.12)
        return Sun.At(0.95); // rays
    return Sky.At(fy / groundTop + grain * 0.03);
}

bool WritePalette(const std::string& path, const std::vector<Rgb>& colours) {
    std::vector<std::uint8_t> bytes;
    for (const Rgb& c : colours) bytes.insert(bytes.end(), {Byte(c.r), Byte(c.g), Byte(c.b), 0});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The icon at size x size pixels, RGBA, top row first: each pixel the average of a grid of
// samples, so that edges are smooth at every size.
std::vector<std::uint8_t> IconPixels(int size, const std::vector<Rgb>& colours) {
    constexpr double Pi = 3.14159265358979323846;
    const Rgb slate = colours[0], light{242, 242, 236};
    const double turn = 20 * Pi / 180, side = 0.52, border = 0.025;
    const double ring = 0.405, halfWidth = 0.036;
    const double arcStart = 130 * Pi / 180, arcLength = 265 * Pi / 180;
    const double arcEnd = arcStart + arcLength;
    // The arrow's head at the end of the arc, pointing on counter-clockwise.
    const double ex = 0.5 + ring * std::cos(arcEnd), ey = 0.5 - ring * std::sin(arcEnd);
    const double tx = -std::sin(arcEnd), ty = -std::cos(arcEnd); // tangent, y down
    const double rx = std::cos(arcEnd), ry = -std::sin(arcEnd);  // outwards
    const double head = 0.095;
    const double hx[3] = {ex + rx * head, ex - rx * head, ex + tx * head * 1.3};
    const double hy[3] = {ey + ry * head, ey - ry * head, ey + ty * head * 1.3};
    auto inHead = [&](double u, double v) {
        double sign = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const double cross = (hx[j] - hx[i]) * (v - hy[i]) - (hy[j] - hy[i]) * (u - hx[i]);
            if (cross != 0 && sign != 0 && (cross > 0) != (sign > 0)) return false;
            if (cross != 0) sign = cross;
        }
        return true;
    };

    // The colour at (u, v) in 0 .. 1, v down, and whether the icon covers it.
    auto sample = [&](double u, double v, Rgb& colour) {
        const double m = 0.035, radius = 0.19;
        const double dx = std::max({m + radius - u, u - (1 - m - radius), 0.0});
        const double dy = std::max({m + radius - v, v - (1 - m - radius), 0.0});
        if (u < m || u > 1 - m || v < m || v > 1 - m || std::hypot(dx, dy) > radius) return false;
        colour = slate;
        // The picture, turned counter-clockwise about the middle.
        const double cu = u - 0.5, cv = v - 0.5;
        const double qu = cu * std::cos(turn) - cv * std::sin(turn);
        const double qv = cu * std::sin(turn) + cv * std::cos(turn);
        if (std::fabs(qu) < side / 2 + border && std::fabs(qv) < side / 2 + border) colour = light;
        if (std::fabs(qu) < side / 2 && std::fabs(qv) < side / 2) {
            const int px = std::clamp(int((qu / side + 0.5) * Size), 0, Size - 1);
            const int py = std::clamp(int((qv / side + 0.5) * Size), 0, Size - 1);
            colour = colours[PixelAt(px, py)];
        }
        // The turning arrow around it.
        const double r = std::hypot(cu, cv);
        double angle = std::atan2(-cv, cu);
        while (angle < arcStart) angle += 2 * Pi;
        if ((std::fabs(r - ring) < halfWidth && angle <= arcEnd) || inHead(u, v)) colour = light;
        return true;
    };

    const int grid = size <= 32 ? 8 : 4;
    std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum{0, 0, 0};
            int covered = 0;
            for (int j = 0; j < grid; ++j)
                for (int i = 0; i < grid; ++i) {
                    Rgb c;
                    if (!sample((x + (i + 0.5) / grid) / size, (y + (j + 0.5) / grid) / size, c))
                        continue;
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    ++covered;
                }
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            if (covered == 0) continue; // transparent black
            p[0] = Byte(sum.r / covered);
            p[1] = Byte(sum.g / covered);
            p[2] = Byte(sum.b / covered);
            p[3] = Byte(255.0 * covered / (grid * grid));
        }
    return rgba;
}

bool WriteIcons(const std::string& folder) {
    const struct {
        const char* name;
        std::vector<Rgb> colours;
    } icons[] = {{"org.ximage3.RotationDemo", DayColours()},
                 {"org.ximage3.Showcase", DuskColours()}};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dir =
            folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        for (const auto& icon : icons)
            if (!WritePngFile(dir + "/" + icon.name + ".png", size, size,
                              IconPixels(size, icon.colours))) {
                std::fprintf(stderr, "make-demo-assets: cannot write %s/%s.png\n", dir.c_str(),
                             icon.name);
                return false;
            }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<icons folder>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        bmp::BmpImage image;
        image.width = image.height = Size;
        image.bitsPerPixel = 8;
        image.stride = bmp::RowStride(Size, 8);
        for (const Rgb& c : DayColours())
            image.colors.push_back({Byte(c.b), Byte(c.g), Byte(c.r), 0});
        image.pixels.resize(std::size_t(image.stride) * Size);
        for (int row = 0; row < Size; ++row) // row 0 is the bottom row
            for (int x = 0; x < Size; ++x)
                image.pixels[std::size_t(row) * image.stride + std::size_t(x)] =
                    PixelAt(x, Size - 1 - row);
        bmp::WriteBmpFile(folder + "/plim256b.bmp", image);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-demo-assets: %s\n", e.what());
        return 1;
    }
    const struct {
        const char* name;
        std::vector<Rgb> colours;
    } palettes[] = {{"color1.pal", DuskColours()},
                    {"day.pal", DayColours()},
                    {"greys.pal", Greys()},
                    {"warm.pal", Warm()},
                    {"rainbow.pal", Rainbow()}};
    for (const auto& p : palettes)
        if (!WritePalette(folder + "/" + p.name, p.colours)) {
            std::fprintf(stderr, "make-demo-assets: cannot write %s/%s\n", folder.c_str(), p.name);
            return 1;
        }
    if (argc == 3 && !WriteIcons(argv[2])) return 1;
    return 0;
}
