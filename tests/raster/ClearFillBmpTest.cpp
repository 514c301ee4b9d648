// ClearBmp and FillBmp: exactly the whole 4-byte words of the byte count, from entry 0 on, and
// not one byte beyond, checked with guard bytes around the block; a count of 4 GiB or more whole.
#include "raster/raster.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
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

struct FillCase {
    std::uint32_t first, second;
    std::size_t bytes;
};

TEST(FillBmp, WritesWholeWordsOfTheProduct) {
    const FillCase cases[] = {
        {3, 5, 12},                    // 15 bytes: the last 3 are not a whole word
        {400, 400, 160000}, {1, 3, 0}, // products below 4 write nothing
        {2, 1, 0},          {0, 100, 0}, {4, 1, 4}, {7, 3, 20},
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

// A block of 4 GiB or more is written whole, not the part that a 32-bit product of its sides
// would leave. The block is only reserved (no memory behind it) and just its first bytes, as many
// as the 32-bit product gives, can be written: the routine runs on beyond them, and the child
// that runs it ends at the first fault, which must lie in the block past those bytes.
namespace wide {

constexpr int kFaultPastTheWrappedCount = 3;
constexpr int kFaultElsewhere = 4;
std::uintptr_t faultFrom = 0; // where the writable bytes end
std::uintptr_t faultTo = 0;   // where the block's whole words end

void OnFault(int /*signal*/, siginfo_t* info, void* /*context*/) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    std::_Exit(at >= faultFrom && at < faultTo ? kFaultPastTheWrappedCount : kFaultElsewhere);
}

struct Case {
    bool clear;                  // ClearBmp (stride `first`, `second` rows), else FillBmp
    std::uint32_t first, second; // a product of 4 GiB or more
    std::size_t wrappedBytes;    // the product modulo 2^32: whole multiples of 64 KiB (pages)
};

} // namespace wide

TEST(ClearFillBmp, ABlockOf4GiBOrMoreIsWrittenWhole) {
    if (sizeof(std::size_t) < 8) GTEST_SKIP() << "no block of 4 GiB in this address space";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const wide::Case cases[] = {
        {false, 65536, 65537, 65536},   // 4 GiB + 64 KiB
        {false, 65536, 65536, 0},       // 4 GiB exactly: a 32-bit product writes nothing
        {false, 131072, 32769, 131072}, // 4 GiB + 128 KiB
        {true, 65536, 65537, 65536},    {true, 65536, 65536, 0},
    };
    for (const wide::Case& c : cases) {
        SCOPED_TRACE(std::string(c.clear ? "ClearBmp " : "FillBmp ") + std::to_string(c.first) +
                     " x " + std::to_string(c.second));
        const std::size_t bytes = std::size_t{c.first} * c.second;
        ASSERT_EQ(bytes % (std::size_t{1} << 32), c.wrappedBytes);
        void* reserved =
            ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(reserved, MAP_FAILED);
        auto* block = static_cast<std::uint8_t*>(reserved);
        if (c.wrappedBytes != 0) {
            ASSERT_EQ(::mprotect(block, c.wrappedBytes, PROT_READ | PROT_WRITE), 0);
        }
        wide::faultFrom = reinterpret_cast<std::uintptr_t>(block + c.wrappedBytes);
        wide::faultTo = reinterpret_cast<std::uintptr_t>(block + bytes / 4 * 4);
        std::uint8_t* rows[2] = {block, block + c.first};
        EXPECT_EXIT(
            {
                struct sigaction action {};
                action.sa_sigaction = wide::OnFault;
                action.sa_flags = SA_SIGINFO;
                ::sigaction(SIGSEGV, &action, nullptr);
                if (c.clear)
                    ClearBmp(rows, c.second, 0);
                else
                    FillBmp(rows, c.first, c.second, 0x5A);
            },
            testing::ExitedWithCode(wide::kFaultPastTheWrappedCount), "");
        ::munmap(reserved, bytes);
    }
}

} // namespace
