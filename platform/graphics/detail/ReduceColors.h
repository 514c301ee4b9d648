// The reduction of a picture to a palette: each pixel's index in the target picture, by nearest
// colour or error diffusion in Floyd-Steinberg's shares. Private to the class library.
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/detail/BitmapImage.h"

#include <array>
#include <functional>
#include <vector>

namespace ximage3 {

// Writes into `target` (1, 4 or 8 bits, the size of `source`, with pixel memory that may come
// unfilled: every byte of its rows is written, the padding zero) the index in
// `palette` of every pixel of `source` (whose palette colours are `colors`): the nearest colour
// (exact), or with dmFloydSteinberg the nearest to the pixel's colour plus the share of their
// errors carried from the pixels before it (ReduceColors.cpp says how much), as one pass over
// the picture would give. The rows are shared out to the pool, on at most `threads` threads (the
// caller's included; 0 for the pool's all); the result does not depend on how many took part.
// `progress`, when set, is called on the calling thread now and then with the share of rows done
// (rising, 100 last), while no thread of the pool works on the picture; an exception from it
// stops the work and goes on to the caller, `target` then part-written.
void ReduceColors(const BitmapImage& source, const std::array<TColor, 256>& colors,
                  const std::vector<TColor>& palette, TDitherMode dither, BitmapImage& target,
                  int threads, const std::function<void(int percentDone)>& progress);

} // namespace ximage3
