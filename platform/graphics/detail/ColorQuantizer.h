// The colour quantiser: which palette a picture is reduced to when it has more colours than
// the target format holds, and which palette entry stands for a colour. Private to the
// class library.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <array>
#include <vector>

namespace ximage3 {

class BitmapImage;

// Index of the colour of `colors[0 .. count)` nearest to `color`; the first on ties.
int NearestColorIndex(const TColor* colors, int count, TColor color);

struct ChosenPalette {
    std::vector<TColor> colors; // at most the asked-for count, at least one
    bool exact = false;         // the picture's own colours: every pixel has its colour there
};

// The palette for `source` (whose palette colours are `colors`) as a picture of at most
// maxColors colours: its own colours, in the order first met bottom row first, when they are
// few enough; otherwise Wu's variance split of a 5-5-5 histogram of them, moved by k-means
// passes over the histogram's cells and then over a sample of the picture's pixels.
ChosenPalette PaletteFor(const BitmapImage& source, const std::array<TColor, 256>& colors,
                         int maxColors);

} // namespace ximage3
