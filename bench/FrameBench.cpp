// One frame of the demo's animation, as Button1Click runs it, and each of its stages:
// RotateBmp from bitmap 1 into bitmap 0, the draw of bitmap 0 onto the control's display
// bitmap, and the repaint that the message processing then does. Offscreen, one thread.
//
//   build/bench/frame_bench
#include "demo/TForm1.h"
#include "platform/TApplication.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"
#include "raster/raster.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

std::vector<double> DemoAngles() {
    std::vector<double> angles;
    for (double a = 0.0; a < FullTurn; a += RotationStep) angles.push_back(a);
    return angles;
}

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

// The message processing with nothing to do: what a frame pays for asking.
void BM_ProcessMessagesIdle(benchmark::State& state) {
    for (auto _ : state) Application->ProcessMessages();
}

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RotateBmp)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawOntoDisplay)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProcessMessagesIdle)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QtWidgetSet widgets;
    SetWidgetSet(&widgets);
    Application = new TApplication(nullptr);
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
