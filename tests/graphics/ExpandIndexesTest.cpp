// Palette indexes to 32-bit pixels: every path against a lookup a pixel at a time, over every
// index value, lengths on both sides of the 8- and 64-pixel steps, and unaligned memory.
#include "platform/graphics/detail/ExpandIndexes.h"

#include "raster/CpuFeatures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace ximage3;

namespace {

using Expand = void (*)(const std::uint8_t*, std::uint32_t*, std::size_t,
                        const std::uint32_t (&)[256]);

struct PathCase {
    const char* name;
    Expand expand;
    bool available;
};

TEST(ExpandIndexes, EveryPathAgreesWithTheTableLookup) {
    const PathCase paths[] = {
        {"dispatched", platform::detail::ExpandIndexes, true},
        {"plain", platform::detail::ExpandIndexesPlain, true},
        {"avx512", platform::detail::ExpandIndexesAvx512,
         platform::detail::Avx512ExpandAvailable()},
        {"avx2", platform::detail::ExpandIndexesAvx2, platform::detail::Avx2ExpandAvailable()},
    };
    std::mt19937 rng(11);
    std::uint32_t table[256];
    // Distinct blue, green and red bytes per entry, so that a byte taken from the wrong plane
    // or the wrong entry shows.
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u | std::uint32_t(i) | std::uint32_t(255 - i) << 8 |
                   std::uint32_t((i * 37 + 11) & 0xFF) << 16;
    for (const PathCase& path : paths) {
        if (!path.available) {
            std::printf("%s not available here\n", path.name);
            continue;
        }
        SCOPED_TRACE(path.name);
        for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u,
                                  200u, 256u, 400u, 1000u}) {
            for (std::size_t offset : {0u, 1u, 3u}) {
                std::vector<std::uint8_t> in(count + offset);
                for (std::size_t i = 0; i < in.size(); ++i)
                    in[i] = i < 256 + offset && i >= offset ? static_cast<std::uint8_t>(i - offset)
                                                            : static_cast<std::uint8_t>(rng());
                std::vector<std::uint32_t> want(count + offset + 1, 0x12345678u);
                std::vector<std::uint32_t> got(want);
                for (std::size_t i = 0; i < count; ++i) want[offset + i] = table[in[offset + i]];
                path.expand(in.data() + offset, got.data() + offset, count, table);
                ASSERT_EQ(got, want) << count << " pixels at offset " << offset;
            }
        }
    }
}

// The draw's expansion leaves AVX-512 alone while the program is limited to less.
TEST(ExpandIndexes, ALimitedProcessorExpandsWithoutAvx512) {
    const bool own = platform::detail::Avx512ExpandAvailable();
    raster::LimitCpu(raster::CpuLimit::Avx2);
    EXPECT_FALSE(platform::detail::Avx512ExpandAvailable());
    raster::LimitCpu(raster::CpuLimit::None);
    EXPECT_EQ(platform::detail::Avx512ExpandAvailable(), own);
}

// Runs of equal indexes, which the plain path takes a lookup for eight: runs of every length
// around eight at every start, a run that only its last index breaks, and runs of 0 and 255.
TEST(ExpandIndexes, RunsOfEqualIndexesAgreeWithTheTableLookup) {
    std::uint32_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u | std::uint32_t(i * 11 + 5) << 16 | std::uint32_t(i ^ 0xA5) << 8 |
                   std::uint32_t(255 - i);
    std::vector<std::vector<std::uint8_t>> inputs;
    for (int length : {7, 8, 9, 15, 16, 17, 64})
        for (int start = 0; start < 9; ++start) {
            std::vector<std::uint8_t> in(std::size_t(start + length + 5));
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::uint8_t(i * 29 + 1);
            for (int i = start; i < start + length; ++i) in[std::size_t(i)] = 77;
            inputs.push_back(in);
        }
    for (std::uint8_t value : {std::uint8_t(0), std::uint8_t(255)}) {
        std::vector<std::uint8_t> broken(40, value);
        broken.back() = std::uint8_t(value ^ 1);
        broken[7] = std::uint8_t(value ^ 0x80);
        inputs.push_back(broken);
        inputs.push_back(std::vector<std::uint8_t>(400, value));
    }
    for (const auto& in : inputs) {
        std::vector<std::uint32_t> want(in.size()), got(in.size(), 0x12345678u);
        for (std::size_t i = 0; i < in.size(); ++i) want[i] = table[in[i]];
        platform::detail::ExpandIndexesPlain(in.data(), got.data(), in.size(), table);
        ASSERT_EQ(got, want) << in.size() << " indexes";
        got.assign(in.size(), 0x12345678u);
        platform::detail::ExpandIndexes(in.data(), got.data(), in.size(), table);
        ASSERT_EQ(got, want) << in.size() << " indexes, dispatched";
    }
}

} // namespace
