// The skeleton of the vector paths, one template over the lane width: each path's file (built
// with its own instruction set) supplies its steps and instantiates it. Includes nothing with
// inline functions of external linkage, for the same reason as tiles.h.
//
// A row segment of one tile goes in three kinds of step, each lane's sums in 32-bit fixed point
// from the segment's start (GuardBand.cpp):
// - at its ends, where sources may fall outside the area or in its last three columns, steps of
//   Lanes::kStep pixels checked lane by lane;
// - inside InnerSpan, where neither can happen, unchecked steps of Lanes::kInner pixels;
// - lanes within the band are marked as the steps go, and rewritten by the exact form after the
//   segment.
// Rows given by pointers alone take a Lanes whose kInner is 0: checked steps only.
#pragma once

#include "raster/detail/rotate.h"
#include "raster/detail/segment.h"
#include "raster/detail/tiles.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ximage3::raster::detail {

// What each path's lanes provide the skeleton, checked where the skeleton is instantiated:
//   kStep, kInner        pixels of a checked and of an unchecked step; kStep a multiple of 8 up to
//                        64, kInner too, or 0 for none (then Inner is never called)
//   Start(segment)       the sums of a segment's first step
//   Checked(sums, left, out), Inner(sums, out)
// Both steps write the pixels at out[0 ..] whose sources they find (Checked no more than `left`),
// move the sums on by their width and return their lanes in the band, bit i for pixel i.
// (Requirements spelt without <concepts>, whose inline functions this header must not bring in.)
template <class Lanes>
concept SegmentLanes = requires(const Lanes& q, typename Lanes::Sums& sums,
                                const SegmentSums& segment, std::int32_t left, std::uint8_t* out) {
    requires std::is_same_v<decltype(Lanes::kStep), const int>;
    requires std::is_same_v<decltype(Lanes::kInner), const int>;
    requires Lanes::kStep % 8 == 0 && Lanes::kStep > 0 && Lanes::kStep <= 64;
    requires Lanes::kInner % 8 == 0 && Lanes::kInner >= 0 && Lanes::kInner <= 64;
    requires std::is_same_v<decltype(q.Start(segment)), typename Lanes::Sums>;
    requires std::is_same_v<decltype(q.Checked(sums, left, out)), std::uint64_t>;
    requires std::is_same_v<decltype(q.Inner(sums, out)), std::uint64_t>;
};

// A checked step of either path's lanes (Common: kLanes pixels a step, and Check, Word, StoreHits,
// Advance and BandLanes): every lane checked, the words of the sources inside the area fetched by
// words(checks, word), their bytes stored, the sums moved on; returns the step's lanes in the band.
template <class Common, class Words>
[[gnu::always_inline]] inline std::uint64_t CheckedStep(const Common& q, typename Common::Sums& s,
                                                        std::int32_t left, std::uint8_t* out,
                                                        Words&& words) {
    const auto c = q.Check(s, left);
    if (c.hit != 0) {
        decltype(c.col) word, bits;
        q.Word(c, word, bits);
        q.StoreHits(words(c, word), bits, c.hit, out);
    }
    q.Advance(s);
    return q.BandLanes(c);
}

// Rows anywhere in memory, on either path: checked steps only, each lane's row pointer gathered
// and then its pixel's word (Common::FromRows).
template <class Common>
struct PointerLanes : Common {
    static constexpr int kStep = Common::kLanes;
    static constexpr int kInner = 0;
    using Sums = typename Common::Sums;

    std::uint8_t* const* src;

    PointerLanes(const GuardedSetup& g, std::uint8_t* const* rows) : Common(g), src(rows) {}

    std::uint64_t Checked(Sums& s, std::int32_t left, std::uint8_t* out) const {
        return CheckedStep(*this, s, left, out, [this](const auto& c, const auto& word) {
            return this->FromRows(c, word, src);
        });
    }
    std::uint64_t Inner(Sums&, std::uint8_t*) const { return 0; } // never called
};

// Room for the marks of a segment and one step past it, 8 pixels a byte.
inline constexpr std::size_t kSegmentMarkBytes = (kSegmentColumns + 128) / 8 + 8;

// One row segment, columns [begin, end) of row r, in a function of its own: inlined into the visit
// of the tiles, its loops shared the registers with the visit's own state, and the compiler kept
// loop counters and addresses of the steps on the stack.
template <SegmentLanes Lanes>
inline void RotateSegment(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* out,
                          const Lanes& q, std::int32_t r, const RowPlan& plan, std::int32_t begin,
                          std::int32_t end) {
    std::uint8_t marks[kSegmentMarkBytes];
    std::uint8_t* mark = marks;
    std::uint64_t any = 0;
    auto sums = q.Start(SegmentStart(g, plan.ku, plan.kv, begin));
    std::int32_t k = begin;
    // Inlined by force: GCC made it a call of its own on the AVX2 path, about a fifth of a call's
    // time at 400 x 400, with the sums and constants going through memory.
    auto checked = [&]() __attribute__((always_inline)) {
        const std::uint64_t bits = q.Checked(sums, end - k, out + k);
        __builtin_memcpy(mark, &bits, Lanes::kStep / 8); // little-endian: pixel order
        mark += Lanes::kStep / 8;
        any |= bits;
        k += Lanes::kStep;
    };
    if constexpr (Lanes::kInner > 0) {
        const std::int32_t innerEnd = plan.inner.end < end ? plan.inner.end : end;
        while (k < end && k < plan.inner.begin) checked();
        for (; k + Lanes::kInner <= innerEnd; k += Lanes::kInner) {
            const std::uint64_t bits = q.Inner(sums, out + k);
            __builtin_memcpy(mark, &bits, Lanes::kInner / 8);
            mark += Lanes::kInner / 8;
            any |= bits;
        }
    }
    while (k < end) checked();
    if (any != 0) RewriteMarked(g, src, out, r, begin, marks, std::size_t(mark - marks));
}

template <SegmentLanes Lanes>
inline void RotateSegments(const GuardedSetup& g, std::uint8_t* const* src,
                           std::uint8_t* const* dst, const Lanes& lanes) {
    // A copy of our own, whose address no byte store can alias: its constants stay in registers
    // across the stores of pixels, where those through a reference would be loaded again. One a
    // call: a copy a segment was a `rep movsq` of the AVX2 constants, a tenth of a call at 400².
    const Lanes q = lanes;
    VisitTiles(g, [&](std::int32_t r, const RowPlan& plan, std::int32_t begin, std::int32_t end) {
        RotateSegment(g, src, dst[r], q, r, plan, begin, end);
    });
}

} // namespace ximage3::raster::detail
