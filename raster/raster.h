// Raster routines that work on 8-bit pixel memory through row tables.
//
// A row table is an array of pointers; entry i leads to the first byte of pixel row i, row 0
// being the bottom row as displayed. A pixel is one byte, a palette index. The routines keep no
// state, allocate nothing, test none of their arguments and report nothing.
#pragma once

#include <cstdint>

// Writes into dst the picture of src turned counter-clockwise by angle (radians) about source
// pixel (rows / 2, cols / 2), by nearest-neighbour inverse mapping. With y = r + 1 - rows + rows/2
// and x = k + 1 - cols + cols/2, destination pixel (r, k) receives source pixel
// (rows/2 + [y*cos - x*sin], cols/2 + [x*cos + y*sin]), where sine, cosine, products and sums are
// held with a 64-bit significand and [] rounds to nearest, ties to even; a pixel whose source
// lies outside the source area keeps its contents. Uses entries 0 .. rows-1 of both tables, each
// leading to at least cols bytes, anywhere in memory. A count of 0 or an angle that is not
// finite writes nothing.
void RotateBmp(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows, std::int32_t cols,
               double angle);

// How RotateBmp evaluates on this processor: the widest vector instructions it has that a path is
// built for, or portable code. Every path gives the same pixels; this is for display and for
// accounting of speed. Source and destination rows that share memory take a plain loop whatever
// the answer.
enum class RotateBmpPath {
    Avx512,   // AVX-512 F, BW, VL and VBMI
    Avx2,     // AVX2
    Portable, // 64-bit integers, no vector instructions
};
RotateBmpPath RotateBmpPathHere();
// "AVX-512", "AVX2" or "portable".
const char* RotateBmpPathName(RotateBmpPath path);

// Writes floor(stride * rowCount / 4) four-byte words of zero from entry 0 on, where stride is
// entry 1 minus entry 0 and the product is taken in 32-bit unsigned arithmetic. The third
// argument is ignored.
void ClearBmp(std::uint8_t** rows, std::uint32_t rowCount, std::int32_t unused);

// Writes floor(first * second / 4) four-byte words, each the value in all four bytes, from
// entry 0 on; the product is taken in 32-bit unsigned arithmetic.
void FillBmp(std::uint8_t** rows, std::uint32_t first, std::uint32_t second, std::uint8_t value);
