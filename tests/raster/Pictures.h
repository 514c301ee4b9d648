// Test pictures held through row tables, and the plain long double form that RotateBmp must
// reproduce.
#pragma once

#include "raster/detail/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace ximage3;

namespace rastertest {

// Where the rows of a picture lie.
enum class Layout {
    BottomUp,        // one block, entry i = entry 0 + i * cols
    TopDown,         // one block, entry i = entry 0 - i * cols
    Padded,          // one block with a stride of cols rounded up to 4, plus 3 (odd strides)
    KiBApart,        // one block, rows a multiple of 1024 bytes apart and more than cols
    KiBApartTopDown, // the same with entry i = entry 0 - i * stride
    Scattered,       // one allocation per row, rows in shuffled memory order
    PageEnd,         // each row ends where an inaccessible page begins
    PageStart,       // each row begins where an inaccessible page ends
    BlockAfterPage,  // one block, rows one stride apart, row 0 where an inaccessible page ends
    BlockBeforePage, // the same, the last row ending where an inaccessible page begins
    FarApart,        // rows one stride apart, rows x stride just within 2^31 bytes, inaccessible
                     // between the rows
};

inline const char* LayoutName(Layout l) {
    switch (l) {
    case Layout::BottomUp:
        return "BottomUp";
    case Layout::TopDown:
        return "TopDown";
    case Layout::Padded:
        return "Padded";
    case Layout::KiBApart:
        return "KiBApart";
    case Layout::KiBApartTopDown:
        return "KiBApartTopDown";
    case Layout::Scattered:
        return "Scattered";
    case Layout::PageEnd:
        return "PageEnd";
    case Layout::PageStart:
        return "PageStart";
    case Layout::BlockAfterPage:
        return "BlockAfterPage";
    case Layout::BlockBeforePage:
        return "BlockBeforePage";
    case Layout::FarApart:
        return "FarApart";
    }
    return "?";
}

inline constexpr Layout kAllLayouts[] = {Layout::BottomUp,  Layout::TopDown, Layout::Padded,
                                         Layout::Scattered, Layout::PageEnd, Layout::PageStart,
                                         Layout::FarApart};

// An 8-bit picture of rows x cols pixels and its row table.
class Picture {
public:
    Picture(std::int32_t rows, std::int32_t cols, Layout layout = Layout::BottomUp,
            std::uint32_t seed = 1)
        : rows_(rows), cols_(cols) {
        table_.resize(std::max(rows, 2));
        switch (layout) {
        case Layout::BottomUp:
        case Layout::TopDown:
        case Layout::Padded:
        case Layout::KiBApart:
        case Layout::KiBApartTopDown: {
            const bool kib = layout == Layout::KiBApart || layout == Layout::KiBApartTopDown;
            const std::int64_t stride = layout == Layout::Padded ? (cols + 3) / 4 * 4 + 3
                                        : kib                    ? (cols / 1024 + 1) * 1024
                                                                 : cols;
            block_.assign(static_cast<std::size_t>(stride * rows), 0);
            for (std::int32_t i = 0; i < rows; ++i) {
                const bool down = layout == Layout::TopDown || layout == Layout::KiBApartTopDown;
                const std::int64_t at = down ? rows - 1 - i : i;
                table_[i] = block_.data() + at * stride;
            }
            break;
        }
        case Layout::Scattered: {
            std::mt19937 rng(seed);
            std::vector<std::int32_t> order(rows);
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), rng);
            rowStore_.resize(rows);
            for (std::int32_t i : order) {
                rowStore_[i] = std::make_unique<std::uint8_t[]>(cols + rng() % 61);
                table_[i] = rowStore_[i].get();
            }
            break;
        }
        case Layout::PageEnd:
        case Layout::PageStart: {
            const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            const std::size_t span = (static_cast<std::size_t>(cols) + page - 1) / page * page;
            mapBytes_ = static_cast<std::size_t>(rows) * (span + page) + page;
            void* m = mmap(nullptr, mapBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
            map_ = static_cast<std::uint8_t*>(m);
            // Accessible runs of span bytes, each between two inaccessible pages; rows in
            // reverse memory order, so that the table is not ascending either.
            for (std::int32_t i = 0; i < rows; ++i) {
                std::uint8_t* run =
                    map_ + page + static_cast<std::size_t>(rows - 1 - i) * (span + page);
                if (mprotect(run, span, PROT_READ | PROT_WRITE) != 0)
                    throw std::runtime_error("mprotect failed");
                table_[i] = layout == Layout::PageEnd ? run + span - cols : run;
            }
            break;
        }
        case Layout::BlockAfterPage:
        case Layout::BlockBeforePage: {
            // Nothing to read before the first row or after the last: a read of a row outside
            // the picture faults.
            const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            const std::size_t bytes =
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
            const std::size_t span = (bytes + page - 1) / page * page;
            mapBytes_ = span + 2 * page;
            void* m = mmap(nullptr, mapBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
            map_ = static_cast<std::uint8_t*>(m);
            if (mprotect(map_ + page, span, PROT_READ | PROT_WRITE) != 0)
                throw std::runtime_error("mprotect failed");
            std::uint8_t* first =
                map_ + page + (layout == Layout::BlockAfterPage ? 0 : span - bytes);
            for (std::int32_t i = 0; i < rows; ++i)
                table_[i] = first + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);
            break;
        }
        case Layout::FarApart: {
            // Address space only: the rows' pages alone are made accessible.
            const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            const std::size_t span = (static_cast<std::size_t>(cols) + page - 1) / page * page;
            // rows x stride within 2^31 bytes: as far apart as RotateBmp still takes rows one
            // stride apart.
            const std::size_t stride =
                (std::size_t{1} << 31) / static_cast<std::size_t>(rows) / page * page;
            if (stride < span) throw std::runtime_error("picture too large to lie far apart");
            mapBytes_ = static_cast<std::size_t>(rows - 1) * stride + span;
            void* m = mmap(nullptr, mapBytes_, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
            map_ = static_cast<std::uint8_t*>(m);
            for (std::int32_t i = 0; i < rows; ++i) {
                std::uint8_t* run = map_ + static_cast<std::size_t>(i) * stride;
                if (mprotect(run, span, PROT_READ | PROT_WRITE) != 0)
                    throw std::runtime_error("mprotect failed");
                table_[i] = run;
            }
            break;
        }
        }
    }
    ~Picture() {
        if (map_) munmap(map_, mapBytes_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    std::int32_t Rows() const { return rows_; }
    std::int32_t Cols() const { return cols_; }
    std::uint8_t** Table() { return table_.data(); }
    std::uint8_t& At(std::int32_t r, std::int32_t k) { return table_[r][k]; }

    void Fill(std::uint8_t value) {
        for (std::int32_t r = 0; r < rows_; ++r) std::fill_n(table_[r], cols_, value);
    }
    void FillRandom(std::uint32_t seed) {
        std::mt19937 rng(seed);
        for (std::int32_t r = 0; r < rows_; ++r)
            for (std::int32_t k = 0; k < cols_; ++k)
                table_[r][k] = static_cast<std::uint8_t>(rng());
    }
    template <class F>
    void FillWith(F f) {
        for (std::int32_t r = 0; r < rows_; ++r)
            for (std::int32_t k = 0; k < cols_; ++k)
                table_[r][k] = static_cast<std::uint8_t>(f(r, k));
    }
    // Pixels in row order, row 0 first.
    std::vector<std::uint8_t> Pixels() const {
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(rows_) * cols_);
        for (std::int32_t r = 0; r < rows_; ++r)
            out.insert(out.end(), table_[r], table_[r] + cols_);
        return out;
    }

private:
    std::int32_t rows_, cols_;
    std::vector<std::uint8_t*> table_;
    std::vector<std::uint8_t> block_;
    std::vector<std::unique_ptr<std::uint8_t[]>> rowStore_;
    std::uint8_t* map_ = nullptr;
    std::size_t mapBytes_ = 0;
};

// Rounds to the nearest integer, ties to even, for |t| < 2^61: adding 1.5 * 2^63 leaves no
// fraction bits in a 64-bit significand, so the addition itself rounds in the current mode.
inline std::int64_t RoundHalfEven(long double t) {
    constexpr long double kShift = 0x1.8p63L;
    return static_cast<std::int64_t>((t + kShift) - kShift);
}

// The closed form, written as plainly as possible: for each destination pixel of rows
// firstRow .. endRow - 1, top row first and right to left, the long double sums rounded to
// nearest, ties to even.
inline void ReferenceRotateRows(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                                std::int32_t cols, const raster::detail::SinCos& sc,
                                std::int32_t firstRow, std::int32_t endRow) {
    const std::int64_t hc = rows / 2, wc = cols / 2;
    for (std::int64_t r = endRow - 1; r >= firstRow; --r) {
        const long double y = static_cast<long double>(r + 1 - rows + hc);
        for (std::int64_t k = cols - 1; k >= 0; --k) {
            const long double x = static_cast<long double>(k + 1 - cols + wc);
            const long double u = x * sc.cos + y * sc.sin;
            const long double v = y * sc.cos - x * sc.sin;
            const auto sr = hc + RoundHalfEven(v);
            const auto sk = wc + RoundHalfEven(u);
            if (sr >= 0 && sr < rows && sk >= 0 && sk < cols) dst[r][k] = src[sr][sk];
        }
    }
}

inline void ReferenceRotate(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                            std::int32_t cols, const raster::detail::SinCos& sc) {
    ReferenceRotateRows(src, dst, rows, cols, sc, 0, rows);
}

inline void ReferenceRotate(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                            std::int32_t cols, double angle) {
    ReferenceRotate(src, dst, rows, cols, raster::detail::AngleSinCos(angle));
}

// First differing pixel of two pictures of one size, as text; empty when they agree.
// "rows x cols at angle", for the traces of failing cases.
inline std::string Describe(std::int32_t rows, std::int32_t cols, double angle) {
    char text[96];
    std::snprintf(text, sizeof text, "%d x %d at %.17g", rows, cols, angle);
    return text;
}

inline std::string FirstDifference(const Picture& got, const Picture& want) {
    const auto a = got.Pixels(), b = want.Pixels();
    const auto differing = std::inner_product(a.begin(), a.end(), b.begin(), std::size_t{0},
                                              std::plus<>{}, std::not_equal_to<>{});
    if (differing == 0) return {};
    const auto i =
        static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    return "pixel (" + std::to_string(i / got.Cols()) + ", " + std::to_string(i % got.Cols()) +
           ") is " + std::to_string(a[i]) + ", expected " + std::to_string(b[i]) + "; " +
           std::to_string(differing) + " pixels differ";
}

} // namespace rastertest
