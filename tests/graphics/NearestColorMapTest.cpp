// The nearest-colour map against a search of every entry, in each size of cells a picture may be
// given: palettes with ties (equal entries, colours midway between entries), on one axis, of one
// and two entries and of 256 scattered ones, over colours spread through the cube and at the
// cells' edges.
#include "platform/graphics/detail/NearestColorMap.h"

#include "platform/graphics/detail/ColorQuantizer.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

struct PaletteCase {
    std::string name;
    std::vector<TColor> colors;
};

std::vector<PaletteCase> Palettes() {
    std::vector<PaletteCase> cases;
    std::mt19937 rng(5);
    std::vector<TColor> scattered;
    for (int i = 0; i < 256; ++i)
        scattered.push_back(RGB(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
    cases.push_back({"scattered", scattered});
    // A lattice 34 levels apart, its first entries again at the end: colours at 17 are midway
    // between two, and the repeated entries tie exactly; the first must win both.
    std::vector<TColor> lattice;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 7; ++b) lattice.push_back(RGB(r * 34, g * 34, b * 34));
    for (int i = 0; i < 4; ++i) lattice.push_back(lattice[std::size_t(i * 9)]);
    cases.push_back({"lattice", lattice});
    std::vector<TColor> greys;
    for (int i = 0; i < 256; i += 3) greys.push_back(RGB(i, i, i));
    cases.push_back({"greys", greys});
    cases.push_back({"one", {RGB(200, 10, 90)}});
    cases.push_back({"two", {RGB(0, 0, 0), RGB(255, 255, 255)}});
    return cases;
}

// Levels 7 apart and 17 apart (the lattice's midpoints), both ends of the range included, and
// either side of every 32-level cell edge.
std::vector<int> Levels() {
    std::vector<int> levels;
    for (int v = 0; v < 256; ++v)
        if (v % 7 == 0 || v % 17 == 0 || v % 32 == 0 || v % 32 == 31 || v == 255)
            levels.push_back(v);
    return levels;
}

TEST(NearestColorMap, EveryCellSizeFindsTheFirstNearestEntry) {
    const std::vector<int> levels = Levels();
    for (const PaletteCase& palette : Palettes())
        for (int bits = NearestColorMap::kLeastBits; bits <= NearestColorMap::kMostBits; ++bits) {
            SCOPED_TRACE(palette.name + ", " + std::to_string(bits) + " bits");
            const int count = static_cast<int>(palette.colors.size());
            const NearestColorMap map(palette.colors.data(), count, bits);
            for (int r : levels)
                for (int g : levels)
                    for (int b : levels) {
                        const int expected =
                            NearestColorIndex(palette.colors.data(), count, RGB(r, g, b));
                        ASSERT_EQ(map.Nearest(r, g, b), expected) << r << "," << g << "," << b;
                    }
            for (int i = 0; i < count; ++i) {
                const TColor c = palette.colors[std::size_t(i)];
                ASSERT_EQ(map.Red(i), GetRValue(c));
                ASSERT_EQ(map.Green(i), GetGValue(c));
                ASSERT_EQ(map.Blue(i), GetBValue(c));
            }
        }
}

} // namespace
