// Raster routines that work on 8-bit pixel memory through row tables.
//
// A row table is an array of pointers; entry i leads to the first byte of pixel row i, row 0
// being the bottom row as displayed. A pixel is one byte, a palette index. The routines keep no
// state, allocate nothing, test none of their arguments and report nothing; RotateBmpParallel
// alone keeps threads.
#pragma once

#include <cstdint>

// What the raster library exports: built shared with hidden visibility, it exports the routines
// marked RASTER_API and nothing else. A macro of its own, so that the routines need no header of
// the class library.
#if defined(__GNUC__)
#define RASTER_API __attribute__((visibility("default")))
#else
#define RASTER_API
#endif

namespace ximage3 {

// Writes into dst the picture of src turned counter-clockwise by angle (radians) about source
// pixel (rows / 2, cols / 2), by nearest-neighbour inverse mapping. With y = r + 1 - rows + rows/2
// and x = k + 1 - cols + cols/2, destination pixel (r, k) receives source pixel
// (rows/2 + [y*cos - x*sin], cols/2 + [x*cos + y*sin]), where sine, cosine, products and sums are
// held with a 64-bit significand and [] rounds to nearest, ties to even; a pixel whose source
// lies outside the source area keeps its contents. Uses entries 0 .. rows-1 of both tables, each
// leading to at least cols bytes, anywhere in memory. A count of 0 or an angle that is not
// finite writes nothing.
RASTER_API void RotateBmp(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                          std::int32_t cols, double angle);

// Writes destination rows firstRow .. firstRow + rowCount - 1 (row-table indexes; those outside
// 0 .. rows-1 are ignored) exactly as RotateBmp would write them, and nothing else: a turn split
// into bands of rows, done in any order or on any threads, gives RotateBmp's picture bit for bit.
// Reads the same table entries as RotateBmp. Where source and destination rows may share memory,
// RotateBmp reads each pixel as the rows above it and the pixels to its right have left it: a
// band then writes its rows top down and right to left, reading the memory as it is, so that
// bands done one after another from the top band down give RotateBmp's picture, and other orders
// the same loops in another order.
RASTER_API void RotateBmpRows(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                              std::int32_t cols, double angle, std::int32_t firstRow,
                              std::int32_t rowCount);

// RotateBmp's picture, bit for bit, from bands of rows turned on up to `threads` threads (0 or
// less: one for each processor the program may run on), the calling thread among them; returns how
// many took part (a thread that wakes after the last band is taken does not), 0 when nothing is
// written. Runs on the calling thread alone for small pictures, where threads cost more than they
// save, for source and destination rows that may share memory, and for destination rows not in
// address order at least cols bytes apart (raster/PATHS.md). The threads are kept from the first
// call to the end of the program; calls from several threads at once take turns at them. Allocates
// nothing after the first call.
RASTER_API int RotateBmpParallel(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                                 std::int32_t cols, double angle, int threads);

// How RotateBmp evaluates on this processor: the widest vector instructions it has that a path is
// built for, or portable code. Every path gives the same pixels; this is for display and for
// accounting of speed. Source and destination rows that share memory take a plain loop whatever
// the answer.
enum class RotateBmpPath {
    Avx512,   // AVX-512 F, BW, VL and VBMI
    Avx2,     // AVX2
    Portable, // 64-bit integers, no vector instructions
};
// The path RotateBmp takes on this processor.
RASTER_API RotateBmpPath RotateBmpPathHere();
// "AVX-512", "AVX2" or "portable".
RASTER_API const char* RotateBmpPathName(RotateBmpPath path);

// Writes floor(stride * rowCount / 4) four-byte words of zero from entry 0 on, where stride is
// entry 1 minus entry 0; the product is taken in size_t, so that a block of 4 GiB or more is
// written whole. The third argument is ignored.
RASTER_API void ClearBmp(std::uint8_t** rows, std::uint32_t rowCount, std::int32_t unused);

// Writes floor(first * second / 4) four-byte words, each the value in all four bytes, from
// entry 0 on; the product is taken in size_t, so that a block of 4 GiB or more is written whole.
RASTER_API void FillBmp(std::uint8_t** rows, std::uint32_t first, std::uint32_t second,
                        std::uint8_t value);

} // namespace ximage3
