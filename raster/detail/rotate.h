// Internals of RotateBmp, exposed so that each evaluation path can be tested and measured on its
// own. Not part of the raster interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ximage3::raster::detail {

// Sine and cosine of an angle with a 64-bit significand. Every path of RotateBmp, and anything
// that wants to reproduce its result, takes them from here: the maths library's sinl/cosl and the
// x87 fsincos instruction differ in the last bits at many angles, and so would their results.
struct SinCos {
    long double sin;
    long double cos;
};
SinCos AngleSinCos(double angle);

enum class RotatePath {
    Exact,    // long double per pixel, in visiting order; also the path for aliased memory
    Portable, // 64-bit fixed point per pixel with a guard band, long double near its boundaries
    Avx2,     // 32-bit fixed-point lanes with their own band, AVX2, 8 pixels a step
    Avx512,   // the same with AVX-512 F/BW/VL/VBMI, 16 and 64 pixels a step
};
inline constexpr RotatePath kAllPaths[] = {RotatePath::Exact, RotatePath::Portable,
                                           RotatePath::Avx2, RotatePath::Avx512};

const char* PathName(RotatePath path);
// True when this build has the path and the processor running it can execute it.
bool PathAvailable(RotatePath path);
// The fastest available path; what RotateBmp uses for non-overlapping memory.
RotatePath BestPath();

// RotateBmp through one given path, which must be available. A path with a guard band falls back
// to the exact path for sizes whose band would be too wide (above 2^26 rows or columns) and for
// source and destination rows that share memory.
void RotateWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                    std::int32_t cols, double angle);
// The same with the sine and cosine given: any finite pair is accepted, which lets tests choose
// values whose sums fall exactly on k + 1/2.
void RotateWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                    std::int32_t cols, const SinCos& sc);
// RotateBmpRows through one given path: destination rows firstRow .. endRow - 1 only, which must
// lie within 0 .. rows - 1; the same fallbacks, decided on the whole picture.
void RotateRowsWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                        std::int32_t cols, const SinCos& sc, std::int32_t firstRow,
                        std::int32_t endRow);
// True when some source row and some destination row may share bytes: the address ranges
// spanned by the two sets of rows overlap. Then the result depends on the order in which pixels
// are visited, and only the exact path visits them in the order of the closed form's loops.
bool MayOverlap(std::uint8_t* const* src, std::uint8_t* const* dst, std::int32_t rows,
                std::int32_t cols);

// The guard band of the portable path and of the row sums, in 64-bit fixed point with `shift`
// fraction bits: cos and sin scaled by 2^shift, the bias added to both sums, and the threshold
// on the fraction bits. Row constants come from FixedRowSums. See GuardBand.cpp.
struct FixedBand {
    int shift;
    std::int64_t cos, sin;
    std::int64_t bias;
    std::int64_t threshold;
    bool usable; // false when the band cannot be made narrow enough at this size
};

// The band of the 32-bit vector lanes. Their sums start afresh at each row segment of at most
// kSegmentColumns + 63 columns, from the 64-bit sums and relative to a base pixel near the
// segment's first source, so that the band's width depends on the segment's length and not on the
// size of the picture. Lanes reach less than kLaneReach columns past the start of their segment:
// the segment and one step beyond.
inline constexpr std::int32_t kSegmentColumns = 256;
inline constexpr std::int32_t kLaneReach = kSegmentColumns + 128;
struct LaneBand {
    int shift;
    std::int32_t cos, sin;
    std::int32_t bias;
    std::int32_t threshold;
    bool usable;
};

// Everything a guarded path needs, set up once per call from the long double sine and cosine.
struct GuardedSetup {
    std::int32_t rows, cols;            // H and W
    std::int32_t firstRow, endRow;      // the destination rows visited: all of them, or a band
    std::int32_t hc, wc;                // H/2 and W/2
    long double sinL, cosL;             // the sine and cosine of the exact form
    double sinD, cosD;                  // the same rounded to double, for the spans
    double inverseCos, inverseMinusSin; // 1 / cos and -1 / sin in double, 0 when nearly flat
    FixedBand fx64;                     // for the portable path and the row sums
    LaneBand lanes;                     // for 32-bit vector lanes
};

// The fixed-point sums of row r at x = 0: (y*sin + W/2 + 1/2) and (y*cos + H/2 + 1/2), scaled by
// 2^shift and rounded, plus the bias.
void FixedRowSums(const GuardedSetup& setup, std::int32_t r, std::int64_t& u, std::int64_t& v);

// The 32-bit sums of the pixel at column k of a row whose 64-bit row sums are ku, kv: the source
// column is col + (u >> shift) and the source row row + (v >> shift) for the lanes outside the
// band; the lane d columns on has u + d * cos and v - d * sin, for d < kLaneReach.
struct SegmentSums {
    std::int32_t u, v;
    std::int32_t col, row; // the base pixel
};
SegmentSums StartSegment(const GuardedSetup& setup, std::int64_t ku, std::int64_t kv,
                         std::int32_t k);

// Fills setup for every destination row (firstRow 0, endRow H); false when not even the 64-bit band
// can be made narrow enough (sizes above 2^26, which then take the exact path). The lanes' band is
// usable at every size the 64-bit band serves that a vector path takes.
bool MakeGuardedSetup(const SinCos& sc, std::int32_t rows, std::int32_t cols, GuardedSetup& setup);

// True when the rows lie one stride apart (either direction) and every row's bytes lie within
// 2^31 - 1 bytes of entry 0 either side, so that 32-bit offsets from entry 0 reach every pixel.
bool ConstantStride(std::uint8_t* const* rows, std::int32_t rowCount, std::int32_t cols,
                    std::int32_t& stride);

// Columns [begin, end) of destination row r outside which no pixel can receive a source pixel:
// both sums lie at least 1.5 beyond the source area there. Empty when begin >= end.
struct Span {
    std::int32_t begin, end;
};
Span ColumnSpan(const GuardedSetup& setup, std::int32_t r);
// Columns [begin, end) of destination row r, within its ColumnSpan, where every pixel's source,
// from the guarded fixed-point sums and from the exact form alike, lies inside the source area at
// column W - 4 or before: there a 4-byte word at the source pixel lies inside its row, and every
// pixel is written by either evaluation. Empty when begin >= end.
Span InnerSpan(const GuardedSetup& setup, std::int32_t r);

// What a vector path needs of a row before its loops: the spans and the 64-bit row sums.
struct RowPlan {
    Span span, inner;
    std::int64_t ku, kv;
};
// Destination rows are visited in bands of kBandRows, each band in tiles of whole segments, as
// many as keep the source rows a row of the tile crosses near kTileSourceRows: the sources a tile
// reads stay in the caches (and their pages in the TLB) while its rows are done, whatever the
// size of the picture and the angle.
inline constexpr std::int32_t kBandRows = 16;
inline constexpr std::int32_t kTileSourceRows = 256;
// Wide pictures are visited in columns of tiles, all bands of one column before the next, as
// wide as keep the bytes that one band's row of tiles touches (source lines and destination rows)
// near kColumnFootprint: consecutive bands read the same source lines along their common edge,
// which stay cached only while a band's footprint is this small. Measured at 3000 to 8000 pixels
// a side: 96 KiB about halved the time at steep angles; 160 KiB and more lost most of it.
inline constexpr double kColumnFootprint = 96 * 1024;
// Rows a multiple of this many bytes apart put the lines of the source rows that a step or a
// block reads into few cache sets: the blocks ask for no lines ahead there (detail/blocks.h).
inline constexpr std::int32_t kAliasingStride = 2048;

// Plans rows first .. first + count - 1 into plans[0 .. count - 1].
void PlanRows(const GuardedSetup& setup, std::int32_t first, std::int32_t count, RowPlan* plans);

// Rewrites by the exact form the pixels of destination row r marked in `marks`: byte i holds
// the lanes in the band of columns begin + 8i .. begin + 8i + 7, bit j for column begin + 8i + j.
void RewriteMarked(const GuardedSetup& setup, std::uint8_t* const* src, std::uint8_t* dstRow,
                   std::int32_t r, std::int32_t begin, const std::uint8_t* marks,
                   std::size_t count);

// The exact form for destination row r, columns kBegin .. kEnd-1: what a guarded path does with
// a block that has a lane within the band.
void RotateExactSpan(const GuardedSetup& setup, std::uint8_t* const* src, std::uint8_t* dstRow,
                     std::int32_t r, std::int32_t kBegin, std::int32_t kEnd);

// The exact form for the whole picture in bands and tiles, for source and destination apart.
void RotateExactTiles(const GuardedSetup& setup, std::uint8_t* const* src,
                      std::uint8_t* const* dst);

// The exact form for the whole picture, rows top down and columns right to left: the order in
// which it is defined, which decides what is read where source and destination share memory.
void RotateExactAll(const SinCos& sc, std::uint8_t* const* src, std::uint8_t* const* dst,
                    std::int32_t rows, std::int32_t cols);
// The same for destination rows firstRow .. endRow - 1 alone, top down and right to left.
void RotateExactRows(const SinCos& sc, std::uint8_t* const* src, std::uint8_t* const* dst,
                     std::int32_t rows, std::int32_t cols, std::int32_t firstRow,
                     std::int32_t endRow);

// The rows setup.firstRow .. setup.endRow - 1 through a guarded path, for source and destination
// rows known to share no bytes.
void RotateGuarded(RotatePath path, const GuardedSetup& setup, std::uint8_t* const* src,
                   std::uint8_t* const* dst);

// Whether RotateInBands offers the turn to the pool's threads at all: not for one thread asked
// for, nor below a working area of 512 x 512 pixels unless whateverTheSize.
bool SplitsIntoBands(std::int32_t rows, std::int32_t cols, int threads, bool whateverTheSize);

// RotateBmpParallel, which this is; with whateverTheSize, small pictures are split too, for the
// benchmark that measures where splitting starts to pay.
int RotateInBands(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows, std::int32_t cols,
                  double angle, int threads, bool whateverTheSize);

void RotatePortable(const GuardedSetup& setup, std::uint8_t* const* src, std::uint8_t* const* dst);
void RotateAvx2(const GuardedSetup& setup, std::uint8_t* const* src, std::uint8_t* const* dst);
void RotateAvx512(const GuardedSetup& setup, std::uint8_t* const* src, std::uint8_t* const* dst);

} // namespace ximage3::raster::detail
