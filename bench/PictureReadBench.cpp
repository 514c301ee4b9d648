// Reading pictures from files as the program reads them: TBitmap::LoadFromFile on bitmaps of a
// large photograph's size (4000 x 3000) in the common layouts, and the parts of it (the file
// read, the checked decode) on their own. The files are written once into the temporary folder
// and stay in the page cache, so the figures are of the reader, not of the disk.
//   picture_read_bench --benchmark_filter=BM_ReadBmp
#include "platform/bmp/BmpImage.h"
#include "platform/core/FileIO.h"
#include "platform/graphics/TBitmap.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ximage3;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A picture of every kind the benchmark reads, with pixels that are not all alike.
bmp::BmpImage Picture(std::uint16_t bitsPerPixel, bool alpha) {
    bmp::BmpImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.bitsPerPixel = bitsPerPixel;
    image.stride = bmp::RowStride(kWidth, bitsPerPixel);
    image.pixels.resize(std::size_t(image.stride) * kHeight);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : image.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    if (bitsPerPixel == 8) image.colors.resize(256, {10, 20, 30, 0});
    if (bitsPerPixel == 16) image.redMask = 0x7C00, image.greenMask = 0x03E0, image.blueMask = 0x1F;
    if (bitsPerPixel == 32) {
        image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
        if (alpha) image.alphaMask = 0xFF000000;
    }
    return image;
}

// The files written so far, removed at the end.
std::vector<std::string>& Written() {
    static std::vector<std::string> files;
    return files;
}

// The file of that kind, written once.
const std::string& FileOf(std::uint16_t bitsPerPixel, bool alpha = false) {
    static std::string names[65][2];
    std::string& name = names[bitsPerPixel][alpha];
    if (name.empty()) {
        name = (std::filesystem::temp_directory_path() /
                ("picture-read-bench-" + std::to_string(::getpid()) + "-" +
                 std::to_string(bitsPerPixel) + (alpha ? "a" : "") + ".bmp"))
                   .string();
        bmp::WriteBmpFile(name, Picture(bitsPerPixel, alpha));
        Written().push_back(name);
    }
    return name;
}

void SetBytes(benchmark::State& state, const std::string& file) {
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(file)));
}

// The whole read, as the program does it: a 24-bit photograph.
void BM_ReadBmp(benchmark::State& state) {
    const std::string& file = FileOf(24);
    for (auto _ : state) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        benchmark::DoNotOptimize(bitmap.PixelMemory());
    }
    SetBytes(state, file);
}
BENCHMARK(BM_ReadBmp)->Unit(benchmark::kMillisecond);

// The other layouts: palette indexes, 5-5-5, 32 bits with and without alpha.
void BM_ReadBmpKind(benchmark::State& state) {
    const auto bits = static_cast<std::uint16_t>(state.range(0));
    const bool alpha = state.range(1) != 0;
    const std::string& file = FileOf(bits, alpha);
    for (auto _ : state) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        benchmark::DoNotOptimize(bitmap.PixelMemory());
    }
    SetBytes(state, file);
}
BENCHMARK(BM_ReadBmpKind)
    ->ArgNames({"bits", "alpha"})
    ->Args({8, 0})
    ->Args({16, 0})
    ->Args({32, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);

// The parts: the file into memory, and the checked decode of bytes already in memory.
void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& file = FileOf(24);
    for (auto _ : state) benchmark::DoNotOptimize(ReadFileBytes(file, UINT64_MAX).data());
    SetBytes(state, file);
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp(benchmark::State& state) {
    const std::string& file = FileOf(24);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file, UINT64_MAX);
    for (auto _ : state) benchmark::DoNotOptimize(bmp::DecodeBmp(bytes).pixels.data());
    SetBytes(state, file);
}
BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& file : Written()) std::filesystem::remove(file);
    return 0;
}
