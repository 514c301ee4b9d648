// What the processor offers the vector code, asked once for the whole program: RotateBmp's choice
// of path and the class library's expansion of palette indexes in its draw both read it here.
// Header only, so that neither library links the other for it. Not to be included by a file built
// with vector flags: the program keeps one copy of an inline function, and it could be that one.
#pragma once

namespace raster {

struct CpuFeatures {
    bool avx2;
    bool avx512; // F, BW, VL and VBMI: what RotateBmp's widest path needs
};

inline const CpuFeatures& ThisCpu() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The processor does not change while the program runs.
    static const CpuFeatures features = [] {
        __builtin_cpu_init();
        return CpuFeatures{
            __builtin_cpu_supports("avx2") != 0,
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"),
        };
    }();
#else
    static const CpuFeatures features{false, false};
#endif
    return features;
}

} // namespace raster
