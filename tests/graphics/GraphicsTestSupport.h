// Small helpers shared by the graphics tests.
#pragma once

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/GdiAccounting.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace ximage3;

// A palette whose entry i is colour(i).
inline HPALETTE MakeTestPalette(std::function<TColor(int)> colour, int count = 256) {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = static_cast<std::uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        TColor c = colour(i);
        lp.palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    return CreatePalette(&lp);
}

inline TColor Grey(int i) {
    return RGB(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
}

// An 8-bit bitmap of the given size with a grey palette.
inline void MakeGrey8(TBitmap& b, int width, int height) {
    b.SetPixelFormat(pf8bit);
    b.SetPalette(MakeTestPalette(Grey));
    b.SetSize(width, height);
}

// Pixel (x, y), y counted from the top as displayed, of an 8-bit bitmap.
inline std::uint8_t IndexAtTop(const TBitmap& b, int x, int y) {
    return b
        .PixelMemory()[std::size_t(b.Height() - 1 - y) * std::size_t(b.Stride()) + std::size_t(x)];
}

// Live palette and font handles and pictures, to check that a test gives back all it took.
struct LiveCounts {
    int palettes = GdiLiveObjects(GdiKind::Palette);
    int fonts = GdiLiveObjects(GdiKind::Font);
    int images = BitmapImageCount();
    int invalidDeletes = GdiInvalidDeletes();
    bool operator==(const LiveCounts&) const = default;
};

// A fixture with a folder of its own for the files a test writes, removed afterwards.
class FolderTest : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("graphics-test-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};
