// What the processor offers the vector code, asked once for the whole program: RotateBmp's choice
// of path and the class library's expansion of palette indexes in its draw both read it here.
// Header only, so that neither library links the other for it. Not to be included by a file built
// with vector flags: the program keeps one copy of an inline function, and it could be that one.
// Each shared library keeps a copy of its own (hidden): LimitCpu reaches the library it is called
// from, so the tests and benchmarks that limit the processor link the static libraries.
#pragma once

namespace ximage3 {

namespace raster {

struct CpuFeatures {
    bool avx2;
    bool avx512; // F, BW, VL and VBMI: what RotateBmp's widest path needs
};

// How much of the processor the vector code may use: all of it, everything but AVX-512, or no
// vector instructions at all (the portable paths).
enum class CpuLimit { None, Avx2, Portable };

namespace detail {

struct CpuState {
    CpuFeatures own;  // what the processor has
    CpuFeatures used; // what the program uses of it
};

inline CpuState& TheCpuState() {
    // The processor does not change while the program runs.
    static CpuState state = [] {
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
        return CpuState{own, own};
    }();
    return state;
}

} // namespace detail

// What the vector code uses: the processor's features, unless limited below.
inline const CpuFeatures& ThisCpu() {
    return detail::TheCpuState().used;
}

// For the benchmarks and tests: from now on use no more of the processor than `limit` allows,
// as a processor without the rest would run. Not for use while another thread draws or rotates.
inline void LimitCpu(CpuLimit limit) {
    detail::CpuState& state = detail::TheCpuState();
    state.used = state.own;
    if (limit != CpuLimit::None) state.used.avx512 = false;
    if (limit == CpuLimit::Portable) state.used.avx2 = false;
}

} // namespace raster

} // namespace ximage3
