// Which path RotateBmp reports for this processor, against the processor's features read here on
// their own, straight from the cpuid instruction and the register state the system enables, and
// narrowed as XIMAGE3_CPU asks (tests/raster/CMakeLists.txt runs these cases under each value).
#include "raster/raster.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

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

Features AsCapped(Features f) {
    const char* cap = std::getenv("XIMAGE3_CPU");
    const std::string value = cap ? cap : "";
    if (value == "avx2") f.avx512 = false;
    if (value == "portable") f = {};
    return f;
}

TEST(RotateBmpPath, IsTheWidestThisProcessorHas) {
    const Features f = AsCapped(AskTheProcessor());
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

TEST(RotateBmpPath, NamesForDisplay) {
    EXPECT_EQ(std::string(RotateBmpPathName(RotateBmpPath::Avx512)), "AVX-512");
    EXPECT_EQ(std::string(RotateBmpPathName(RotateBmpPath::Avx2)), "AVX2");
    EXPECT_EQ(std::string(RotateBmpPathName(RotateBmpPath::Portable)), "portable");
}

} // namespace
