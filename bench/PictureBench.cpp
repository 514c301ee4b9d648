// Pictures: a 4000 x 3000 photo reduced to 256 colours by TBitmap::SetPixelFormat, with and
// without dithering, scikit-image's photos (0.1 to 0.4 megapixels, where a fixed cost shows)
// reduced the same way, and the large photo read from each format through
// TPicture::LoadFromFile and TBitmap::Assign. The files are made at the start by
// tools/make-bench-pictures.py (Pillow) in the folder of PICTURE_BENCH_DIR, or the build's
// bench-pictures folder; a format that no registered class reads yet is reported as skipped.
// tools/compare-with-pillow.py puts these figures beside Pillow's.
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

using namespace ximage3;

namespace {

std::string PictureDir() {
    const char* dir = std::getenv("PICTURE_BENCH_DIR");
    return dir && *dir ? dir : PICTURE_BENCH_DEFAULT_DIR;
}

std::string PicturePath(const std::string& ext) {
    return (std::filesystem::path(PictureDir()) / ("photo." + ext)).string();
}

// Makes the pictures that are missing; false when the script could not.
bool MakePictures() {
    const std::string command = std::string("\"") + PICTURE_BENCH_PYTHON + "\" \"" +
                                PICTURE_BENCH_SCRIPT + "\" \"" + PictureDir() + "\"";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "picture_bench: could not make the pictures: %s\n", command.c_str());
        return false;
    }
    return true;
}

// Reduces `photo` (24 bits) to 256 colours each iteration, dithered when the argument is 1.
void ReduceEachTime(benchmark::State& state, const TBitmap& photo) {
    const TDitherMode mode = state.range(0) ? dmFloydSteinberg : dmNearest;
    for (auto _ : state) {
        TBitmap reduced;
        reduced.Assign(&photo); // shares the 24-bit picture; the reduction makes a new one
        reduced.SetDitherMode(mode);
        reduced.SetPixelFormat(pf8bit);
        benchmark::DoNotOptimize(reduced.PixelMemory());
    }
    state.SetItemsProcessed(state.iterations() * photo.Width() * photo.Height());
    state.SetLabel(state.range(0) ? "dither on" : "dither off");
}

void BM_ReducePhoto(benchmark::State& state) {
    TBitmap photo;
    try {
        photo.LoadFromFile(PicturePath("bmp"));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    ReduceEachTime(state, photo);
}
BENCHMARK(BM_ReducePhoto)
    ->ArgName("dither")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// scikit-image's photos, or those of the folder PICTURE_BENCH_PHOTOS names.
std::string SmallPhotoPath(const std::string& name) {
    const char* dir = std::getenv("PICTURE_BENCH_PHOTOS");
    return (std::filesystem::path(dir && *dir ? dir
                                              : "/usr/lib/python3/dist-packages/skimage/data") /
            (name + ".png"))
        .string();
}

void BM_ReduceSmallPhoto(benchmark::State& state, const std::string& name) {
    TBitmap photo;
    try {
        TPicture picture;
        picture.LoadFromFile(SmallPhotoPath(name));
        photo.Assign(picture.Graphic());
        photo.SetPixelFormat(pf24bit);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    ReduceEachTime(state, photo);
}

void BM_ReadPhoto(benchmark::State& state, const std::string& ext) {
    const std::string path = PicturePath(ext);
    TPicture probe;
    try {
        probe.LoadFromFile(path);
    } catch (const std::exception& e) {
        state.SkipWithError(
            ("photo." + ext + " not read (no registered format takes it yet?): " + e.what())
                .c_str());
        return;
    }
    int pixels = 0;
    for (auto _ : state) {
        TPicture picture;
        picture.LoadFromFile(path);
        TBitmap bitmap;
        bitmap.Assign(picture.Graphic());
        pixels = bitmap.Width() * bitmap.Height();
        benchmark::DoNotOptimize(bitmap.PixelMemory());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

} // namespace

int main(int argc, char** argv) {
    RegisterPictureFormats();
    if (!MakePictures()) return 1;
    for (const char* ext : {"bmp", "png", "gif", "jpg", "webp"})
        benchmark::RegisterBenchmark(("BM_ReadPhoto/" + std::string(ext)).c_str(), BM_ReadPhoto,
                                     std::string(ext))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const char* name : {"astronaut", "coffee", "chelsea", "motorcycle_left"})
        benchmark::RegisterBenchmark(("BM_ReduceSmallPhoto/" + std::string(name)).c_str(),
                                     BM_ReduceSmallPhoto, std::string(name))
            ->ArgName("dither")
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
