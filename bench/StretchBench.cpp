// Drawing a large 8-bit working area smaller, as a picture window at Fit does every frame of a
// paced turn: TCanvas::StretchDraw of 7000 x 7000 pixels into 800 x 800 of a 1000 x 800 32-bit
// view, smooth (smAverage, on the worker pool) beside nearest (smNearest), and the smooth draw of
// a quarter of the area (a view zoomed in, still smaller than the area's part).
//   stretch_bench --benchmark_filter=BM_Stretch
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"

#include <benchmark/benchmark.h>
#include <cstdint>

using namespace ximage3;

namespace {

constexpr int kArea = 7000;
constexpr int kViewWidth = 1000, kViewHeight = 800;

// The working area: 256 colours, and pixels that are not all alike.
TBitmap& Area() {
    static TBitmap* area = [] {
        auto* bitmap = new TBitmap;
        LOGPALETTE lp{};
        lp.palVersion = 0x300;
        lp.palNumEntries = 256;
        for (int i = 0; i < 256; ++i)
            lp.palPalEntry[i] = {std::uint8_t(i), std::uint8_t(i * 7), std::uint8_t(255 - i), 0};
        bitmap->SetPixelFormat(pf8bit);
        bitmap->SetPalette(CreatePalette(&lp));
        bitmap->SetSize(kArea, kArea);
        std::uint32_t state = 12345;
        for (int y = 0; y < kArea; ++y) {
            auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
            for (int x = 0; x < kArea; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<std::uint8_t>(state >> 24);
            }
        }
        return bitmap;
    }();
    return *area;
}

void Stretch(benchmark::State& state, TStretchMode mode, int part) {
    TBitmap& area = Area();
    TBitmap view;
    view.SetPixelFormat(pf32bit);
    view.SetSize(kViewWidth, kViewHeight);
    view.Canvas()->SetStretchMode(mode);
    const TRect fit{(kViewWidth - kViewHeight) / 2, 0, (kViewWidth + kViewHeight) / 2, kViewHeight};
    const TRect from{0, 0, kArea / part, kArea / part};
    for (auto _ : state) {
        view.Canvas()->StretchDraw(fit, &area, from);
        benchmark::DoNotOptimize(view.PixelMemory());
    }
    state.counters["source_Mpx/s"] = benchmark::Counter(
        double(from.Width()) * from.Height() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StretchAverage(benchmark::State& state) {
    Stretch(state, smAverage, 1);
}
void BM_StretchNearest(benchmark::State& state) {
    Stretch(state, smNearest, 1);
}
void BM_StretchAverageQuarter(benchmark::State& state) {
    Stretch(state, smAverage, 2);
}

} // namespace

BENCHMARK(BM_StretchAverage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchNearest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchAverageQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
