// Which path RotateBmp reports for this processor, against the processor's features read here on
// their own, straight from the cpuid instruction and the register state the system enables.
#include "raster/CpuFeatures.h"
#include "raster/raster.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

using namespace ximage3;

namespace {

struct Features {
    bool avx2 = false;
    bool avx512 = false; // F, BW, VL, VBMI
};

Features AskTheProcessor() {
    Features f;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1;
    if (!osxsave || !avx) return f;
    std::uint32_t lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    const bool ymmState = (lo & 0x6) == 0x6;               // SSE and AVX state
    const bool zmmState = ymmState && (lo & 0xE0) == 0xE0; // opmask and the upper ZMM state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
    f.avx2 = ymmState && ((b >> 5) & 1);
    const bool avx512f = (b >> 16) & 1, avx512bw = (b >> 30) & 1, avx512vl = (b >> 31) & 1;
    const bool avx512vbmi = (c >> 1) & 1;
    f.avx512 = zmmState && avx512f && avx512bw && avx512vl && avx512vbmi;
#endif
    return f;
}

TEST(RotateBmpPath, IsTheWidestThisProcessorHas) {
    const Features f = AskTheProcessor();
    RotateBmpPath want = RotateBmpPath::Portable;
#if defined(__x86_64__)
    if (f.avx512)
        want = RotateBmpPath::Avx512;
    else if (f.avx2)
        want = RotateBmpPath::Avx2;
#endif
    EXPECT_EQ(RotateBmpPathHere(), want)
        << "reported " << RotateBmpPathName(RotateBmpPathHere()) << ", the processor has"
        << (f.avx2 ? " AVX2" : "") << (f.avx512 ? " AVX-512" : "");
    // Asked again, the same answer.
    EXPECT_EQ(RotateBmpPathHere(), RotateBmpPathHere());
}

// Limited as a benchmark limits it, the program takes the path of a processor without the rest,
// and all of the processor again when the limit is lifted.
TEST(RotateBmpPath, ALimitFallsBackToTheNarrowerPaths) {
    const Features f = AskTheProcessor();
    const RotateBmpPath widest = RotateBmpPathHere();
    struct Case {
        raster::CpuLimit limit;
        RotateBmpPath want;
    } cases[] = {
        {raster::CpuLimit::Avx2, f.avx2 ? RotateBmpPath::Avx2 : RotateBmpPath::Portable},
        {raster::CpuLimit::Portable, RotateBmpPath::Portable},
        {raster::CpuLimit::None, widest},
    };
#if !defined(__x86_64__)
    cases[0].want = RotateBmpPath::Portable;
#endif
    for (const Case& c : cases) {
        raster::LimitCpu(c.limit);
        EXPECT_EQ(RotateBmpPathHere(), c.want) << "limit " << int(c.limit);
    }
    raster::LimitCpu(raster::CpuLimit::None);
}

TEST(RotateBmpPath, NamesForDisplay) {
    EXPECT_EQ(std::string(RotateBmpPathName(RotateBmpPath::Avx512)), "AVX-512");
    EXPECT_EQ(std::string(RotateBmpPathName(RotateBmpPath::Avx2)), "AVX2");
    EXPECT_EQ(std::string(RotateBmpPathName(RotateBmpPath::Portable)), "portable");
}

} // namespace
