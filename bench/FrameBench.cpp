// One frame of the demo's animation, as Button1Click runs it, and each of its stages:
// RotateBmp from bitmap 1 into bitmap 0, the draw of bitmap 0 onto the control's display
// bitmap (which keeps its indexes), and the repaint that the message processing then does
// (which expands them into the window); all unpaced, as fast as they go. And a whole turn as a
// click runs it, paced by the display (60 Hz offscreen): about 24 refresh intervals. Offscreen,
// one thread.
//
//   build/bench/frame_bench
//   build/bench/frame_bench --cpu=avx2      # as on a processor without AVX-512
//   build/bench/frame_bench --cpu=portable  # as on one without AVX2 either
#include "bench/DemoAngles.h"
#include "demo/TForm1.h"
#include "platform/forms/TApplication.h"
#include "platform/graphics/detail/ExpandIndexes.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"
#include "raster/CpuFeatures.h"
#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

using namespace ximage3;

namespace {

using bench::DemoAngles;
static_assert(bench::kDemoRotationStep == RotationStep && bench::kDemoFullTurn == FullTurn,
              "the benchmarks' angles are the demo's");

void Rotate(std::size_t frame) {
    static const std::vector<double> angles = DemoAngles();
    TXImage3* xmg = Form1->xmg;
    RotateBmp(xmg->RowTables[1], xmg->RowTables[0], 400, 400, angles[frame % angles.size()]);
}

void Draw() {
    Form1->xmg->Canvas()->Draw(0, 0, Form1->xmg->Bmps[0]);
}

// What ProcessMessages does after a draw: the one pending repaint of the control.
void Repaint() {
    WidgetOf(Form1->xmg)->repaint();
}

void BM_Frame(benchmark::State& state) {
    std::size_t frame = 0;
    for (auto _ : state) {
        Rotate(frame++);
        Draw();
        Application->ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RotateBmp(benchmark::State& state) {
    std::size_t frame = 0;
    for (auto _ : state) Rotate(frame++);
}

void BM_DrawOntoDisplay(benchmark::State& state) {
    for (auto _ : state) {
        Draw();
        benchmark::ClobberMemory();
    }
}

void BM_Repaint(benchmark::State& state) {
    for (auto _ : state) Repaint();
}

// The turn through one given path, as on a processor that has no wider one.
void BM_RotatePath(benchmark::State& state) {
    const auto path = static_cast<raster::detail::RotatePath>(state.range(0));
    state.SetLabel(raster::detail::PathName(path));
    if (!raster::detail::PathAvailable(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    static const std::vector<double> angles = DemoAngles();
    TXImage3* xmg = Form1->xmg;
    std::size_t frame = 0;
    for (auto _ : state)
        raster::detail::RotateWithPath(path, xmg->RowTables[1], xmg->RowTables[0], 400, 400,
                                       angles[frame++ % angles.size()]);
}

// The draw's expansion of palette indexes to 32-bit pixels for the 400 x 400 area, row by row as
// the draw does it, through each path: 0 the plain loop, 1 AVX2, 2 AVX-512.
void BM_ExpandIndexes(benchmark::State& state) {
    using Expand =
        void (*)(const std::uint8_t*, std::uint32_t*, std::size_t, const std::uint32_t(&)[256]);
    const Expand paths[] = {platform::detail::ExpandIndexesPlain,
                            platform::detail::ExpandIndexesAvx2,
                            platform::detail::ExpandIndexesAvx512};
    const bool available[] = {true, platform::detail::Avx2ExpandAvailable(),
                              platform::detail::Avx512ExpandAvailable()};
    const char* names[] = {"plain", "avx2", "avx512"};
    const auto which = static_cast<std::size_t>(state.range(0));
    state.SetLabel(names[which]);
    if (!available[which]) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u | (i * 2654435761u >> 8);
    std::vector<std::uint8_t> in(400 * 400);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    std::vector<std::uint32_t> out(in.size());
    for (auto _ : state) {
        for (std::size_t r = 0; r < 400; ++r)
            paths[which](in.data() + 400 * r, out.data() + 400 * r, 400, table);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The message processing with nothing to do: what a frame pays for asking.
void BM_ProcessMessagesIdle(benchmark::State& state) {
    for (auto _ : state) Application->ProcessMessages();
}

// One click's turn at the display's pace: 25 frames, each presented a refresh after the one
// before. Measures what the user waits, not the processor.
void BM_PacedTurn(benchmark::State& state) {
    Application->SetPacedPresentation(true);
    for (auto _ : state) Form1->Button1->Click();
    Application->SetPacedPresentation(false);
}

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RotateBmp)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawOntoDisplay)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RotatePath)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Arg(static_cast<int>(raster::detail::RotatePath::Avx2))
    ->Arg(static_cast<int>(raster::detail::RotatePath::Avx512));
BENCHMARK(BM_ExpandIndexes)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProcessMessagesIdle)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PacedTurn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4)
    ->Repetitions(3);

} // namespace

// Takes --cpu=avx2 or --cpu=portable out of the arguments and limits the program to it.
bool TakeCpuLimit(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--cpu=avx2")
            raster::LimitCpu(raster::CpuLimit::Avx2);
        else if (arg == "--cpu=portable")
            raster::LimitCpu(raster::CpuLimit::Portable);
        else if (arg.starts_with("--cpu=")) {
            std::fprintf(stderr, "frame_bench: --cpu takes avx2 or portable\n");
            return false;
        } else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return true;
}

int main(int argc, char** argv) {
    if (!TakeCpuLimit(argc, argv)) return 2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QtWidgetSet widgets;
    SetWidgetSet(&widgets);
    Application = new TApplication(nullptr);
    // The cost of a frame is measured unpaced; BM_PacedTurn turns the pace on for itself.
    Application->SetPacedPresentation(false);
    std::filesystem::current_path(DEMO_ASSET_DIR);
    Application->CreateForm(Form1);
    if (!Form1->xmg->DisplayBitmap()) {
        std::fprintf(stderr, "frame_bench: the demo's set-up failed\n");
        return 1;
    }
    QWidget* window = WidgetOf(Form1);
    window->show();
    QApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Application;
    return 0;
}
