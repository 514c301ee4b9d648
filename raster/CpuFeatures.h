// What the processor offers the vector code, asked once for the whole program: RotateBmp's choice
// of path and the class library's expansion of palette indexes in its draw both read it here.
// Header only, so that neither library links the other for it. Not to be included by a file built
// with vector flags: the program keeps one copy of an inline function, and it could be that one.
#pragma once

#include <cstdlib>
#include <cstring>

namespace raster {

struct CpuFeatures {
    bool avx2;
    bool avx512; // F, BW, VL and VBMI: what RotateBmp's widest path needs
};

// The environment variable that narrows what the program uses, to see (and time) how it runs on
// a processor with less: "avx2" leaves AVX-512 unused, "portable" every vector path. Any other
// value, or none, leaves the processor's own features.
inline constexpr const char* kCpuCapVariable = "XIMAGE3_CPU";

inline CpuFeatures CappedBy(CpuFeatures features, const char* cap) {
    if (!cap) return features;
    if (std::strcmp(cap, "avx2") == 0) return {features.avx2, false};
    if (std::strcmp(cap, "portable") == 0) return {false, false};
    return features;
}

inline const CpuFeatures& ThisCpu() {
    // The processor does not change while the program runs, nor does the cap.
    static const CpuFeatures features = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        const CpuFeatures own{
            __builtin_cpu_supports("avx2") != 0,
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"),
        };
#else
        const CpuFeatures own{false, false};
#endif
        return CappedBy(own, std::getenv(kCpuCapVariable));
    }();
    return features;
}

} // namespace raster
