// ClearBmp and FillBmp: exactly the whole 4-byte words of the byte count, from entry 0 on, and
// not one byte beyond, checked with guard bytes around the block.
#include "raster/raster.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

constexpr std::size_t kGuard = 16;
constexpr std::uint8_t kOld = 0xA5;

// A block of old contents with guards before it; returns how many bytes from the block's start
// hold `value` while everything else, guards included, is unchanged. Fails the test when the
// written bytes are not one run from the start.
std::size_t WrittenRun(const std::vector<std::uint8_t>& buf, std::uint8_t value) {
    std::size_t i = 0;
    for (; i < kGuard; ++i) EXPECT_EQ(buf[i], kOld) << "guard byte " << i << " before the block";
    std::size_t run = 0;
    while (kGuard + run < buf.size() && buf[kGuard + run] == value) ++run;
    for (i = kGuard + run; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], kOld) << "byte " << i - kGuard << " of the block";
    return run;
}

struct ClearCase {
    std::uint32_t stride, rowCount;
    std::size_t zeroBytes;
};

TEST(ClearBmp, WritesWholeWordsOfStrideTimesRows) {
    const ClearCase cases[] = {
        {6, 3, 16},                               // 18 bytes: the last 2 are not a whole word
        {400, 400, 160000},                       // the demo's bitmaps
        {8, 2, 16},         {5, 1, 4}, {3, 1, 0}, // below one word
        {4, 0, 0},                                // no rows
        {1, 7, 4},
    };
    for (const ClearCase& c : cases) {
        for (std::int32_t unused : {0, 400, -1}) {
            SCOPED_TRACE("stride " + std::to_string(c.stride) + " x " + std::to_string(c.rowCount) +
                         " rows, third argument " + std::to_string(unused));
            std::vector<std::uint8_t> buf(kGuard + std::size_t{c.stride} * c.rowCount + kGuard,
                                          kOld);
            std::uint8_t* rows[2] = {buf.data() + kGuard, buf.data() + kGuard + c.stride};
            ClearBmp(rows, c.rowCount, unused);
            EXPECT_EQ(WrittenRun(buf, 0), c.zeroBytes);
        }
    }
}

// The byte count is a 32-bit product: 65536 x 65536 wraps to 0 and writes nothing.
TEST(ClearBmp, ByteCountWrapsIn32Bits) {
    std::vector<std::uint8_t> buf(2 * kGuard, kOld);
    std::uint8_t* rows[2] = {buf.data() + kGuard, buf.data() + kGuard + 65536};
    ClearBmp(rows, 65536, 0);
    EXPECT_EQ(WrittenRun(buf, 0), 0u);
}

struct FillCase {
    std::uint32_t first, second;
    std::size_t bytes;
};

TEST(FillBmp, WritesWholeWordsOfTheProduct) {
    const FillCase cases[] = {
        {3, 5, 12}, // 15 bytes: the last 3 are not a whole word
        {400, 400, 160000},
        {1, 3, 0}, // products below 4 write nothing
        {2, 1, 0},
        {0, 100, 0},
        {4, 1, 4},
        {7, 3, 20},
        {65536, 65537, 65536}, // the 32-bit product wraps to 65536
        {65536, 65536, 0},     // and here to 0
    };
    for (const FillCase& c : cases) {
        for (std::uint8_t value : {std::uint8_t{0x5A}, std::uint8_t{0xFF}, std::uint8_t{0}}) {
            SCOPED_TRACE(std::to_string(c.first) + " x " + std::to_string(c.second) + ", value " +
                         std::to_string(value));
            std::vector<std::uint8_t> buf(kGuard + c.bytes + 3 + kGuard, kOld);
            // Entry 0 only: entry 1 must not be needed.
            std::uint8_t* rows[2] = {buf.data() + kGuard, nullptr};
            FillBmp(rows, c.first, c.second, value);
            EXPECT_EQ(WrittenRun(buf, value), c.bytes);
        }
    }
}

} // namespace
