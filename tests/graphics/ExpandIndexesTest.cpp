// Palette indexes to 32-bit pixels: every path against a lookup a pixel at a time, over every
// index value, lengths on both sides of the 8- and 64-pixel steps, and unaligned memory.
#include "platform/ExpandIndexes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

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

} // namespace
