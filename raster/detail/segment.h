// The start of a row segment's 32-bit lane sums, for the code that visits segments: one definition
// of internal linkage, so that each file (built with its own instruction set) has its own copy
// inline in its loops, where a call per segment cost as much as a few of its steps and sent the
// vector constants out of their registers around it.
#pragma once

#include "raster/detail/rotate.h"

#include <cstdint>

namespace ximage3 {

namespace raster::detail {
namespace {

// The lanes' fraction bits from log2(threshold) up, all zero in the band: one test of a lane's
// sum against it tells whether the lane lies in the band (the threshold is a power of two).
inline std::int32_t LaneHighFraction(const LaneBand& b) {
    return static_cast<std::int32_t>(((1u << b.shift) - 1u) &
                                     ~static_cast<std::uint32_t>(b.threshold - 1));
}

// See StartSegment in rotate.h and GuardBand.cpp.
inline SegmentSums SegmentStart(const GuardedSetup& g, std::int64_t ku, std::int64_t kv,
                                std::int32_t k) {
    const std::int64_t x = std::int64_t{1} - g.cols + g.wc + k;
    const int h = g.fx64.shift - g.lanes.shift;
    const std::int64_t half = std::int64_t{1} << (h - 1);
    const std::int64_t u = ku + x * g.fx64.cos - g.fx64.bias; // exact, see GuardBand.cpp
    const std::int64_t v = kv - x * g.fx64.sin - g.fx64.bias;
    const std::int64_t col = u >> g.fx64.shift, row = v >> g.fx64.shift;
    const std::int64_t qu = u - (col << g.fx64.shift), qv = v - (row << g.fx64.shift);
    return SegmentSums{static_cast<std::int32_t>(((qu + half) >> h) + g.lanes.bias),
                       static_cast<std::int32_t>(((qv + half) >> h) + g.lanes.bias),
                       static_cast<std::int32_t>(col), static_cast<std::int32_t>(row)};
}

} // namespace
} // namespace raster::detail

} // namespace ximage3
