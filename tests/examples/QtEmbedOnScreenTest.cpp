// The Qt program of examples/qt-embed as a person uses it: started as its own process on a real
// X server (Xvfb, started by ctest through xvfb-run), its toolbar's "Turn" clicked through the
// server, the hosted control's pixels read from outside, the window closed as a window manager
// closes it.
#include "platform/bmp/BmpImage.h"
#include "raster/raster.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status...) would clash with the headers above.
#include "tests/support/XScreen.h"

using namespace ximage3;

namespace {

using xscreen::Clock;

constexpr int Area = 400;
// A click on "Turn": six frames of 5 degrees (examples/qt-embed/PictureWindow.h).
constexpr int FramesPerTurn = 6;
constexpr double FrameStep = 3.141592653589793 / 36;

// Pixels of a rectangle, top row first, 0x00RRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t At(int x, int y) const { return values[std::size_t(y) * width + x]; }
    bool operator==(const Pixels&) const = default;
};

// The area as the example shows it: the picture in the middle of index 0, turned by `angle`,
// each index in its palette colour.
Pixels Expected(double angle) {
    const bmp::BmpImage picture = bmp::ReadBmpFile(std::string(DEMO_ASSET_DIR) + "/plim256b.bmp");
    std::vector<std::uint8_t> source(Area * Area, 0), turned(Area * Area, 0);
    const int left = (Area - picture.width) / 2, bottom = (Area - picture.height) / 2;
    for (int row = 0; row < picture.height; ++row)
        std::memcpy(&source[std::size_t(bottom + row) * Area + left],
                    &picture.pixels[std::size_t(row) * picture.stride], std::size_t(picture.width));
    std::vector<std::uint8_t*> src(Area), dst(Area);
    for (int r = 0; r < Area; ++r)
        src[r] = &source[std::size_t(r) * Area], dst[r] = &turned[std::size_t(r) * Area];
    RotateBmp(src.data(), dst.data(), Area, Area, angle);
    const std::vector<std::uint8_t>& bottomUp = angle == 0.0 ? source : turned;
    Pixels p{Area, Area, std::vector<std::uint32_t>(Area * Area)};
    for (int top = 0; top < Area; ++top)
        for (int x = 0; x < Area; ++x) {
            const bmp::Rgbq c = picture.colors[bottomUp[std::size_t(Area - 1 - top) * Area + x]];
            p.values[std::size_t(top) * Area + x] =
                std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
        }
    return p;
}

// The example as a child process, in the folder of the demo's picture, on DISPLAY's server.
struct ExampleProcess : xscreen::ChildProgram {
    ExampleProcess() : ChildProgram(EXAMPLE_PROGRAM, DEMO_ASSET_DIR, LEAK_SUPPRESSIONS) {}
};

class QtEmbedOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        display_.reset(XOpenDisplay(nullptr));
        if (!display_) GTEST_SKIP() << "no X server (ctest runs this under xvfb-run)";
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display(), &event, &error, &major, &minor));
    }

    Display* display() const { return display_.get(); }

    // The example's mapped top-level window, found by the start of its title, or 0.
    Window FindWindow(std::chrono::milliseconds timeout) {
        return xscreen::FindTopLevelWindow(
            display(), [](const std::string& title) { return title.rfind("Qt Embed", 0) == 0; },
            timeout);
    }

    // A rectangle of the window as the server holds it now; empty if it cannot be read.
    Pixels Sample(Window window, int left, int top, int width, int height) {
        std::vector<std::uint32_t> values =
            xscreen::ReadPixels(display(), window, left, top, width, height);
        if (values.empty()) return {};
        return Pixels{width, height, std::move(values)};
    }

    Pixels WholeWindow(Window window) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display(), window, &a)) return {};
        return Sample(window, 0, 0, a.width, a.height);
    }

    void Click(Window window, int x, int y) { xscreen::Click(display(), window, x, y); }
    void Close(Window window) { xscreen::Close(display(), window); }

private:
    xscreen::DisplayPtr display_;
};

// Where `part` lies within `whole`, if it does.
std::optional<std::pair<int, int>> Find(const Pixels& whole, const Pixels& part) {
    for (int top = 0; top + part.height <= whole.height; ++top)
        for (int left = 0; left + part.width <= whole.width; ++left) {
            bool same = true;
            for (int y = 0; y < part.height && same; ++y)
                same = std::memcmp(&whole.values[std::size_t(top + y) * whole.width + left],
                                   &part.values[std::size_t(y) * part.width],
                                   std::size_t(part.width) * 4) == 0;
            if (same) return std::pair{left, top};
        }
    return std::nullopt;
}

// The labels of a text-only toolbar, left to right, as a person finds them: runs of columns that
// hold dark (text) pixels, apart from each other by more than a letter's gap. Each is the centre
// of its text.
std::vector<std::pair<int, int>> Labels(const Pixels& band) {
    auto dark = [](std::uint32_t v) {
        const int r = int(v >> 16 & 0xFF), g = int(v >> 8 & 0xFF), b = int(v & 0xFF);
        return r * 299 + g * 587 + b * 114 < 100 * 1000;
    };
    struct Run {
        int left, right, top, bottom;
    };
    std::vector<Run> runs;
    constexpr int LetterGap = 5;
    for (int x = 0; x < band.width; ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < band.height; ++y)
            if (dark(band.At(x, y))) {
                if (top < 0) top = y;
                bottom = y;
            }
        if (top < 0) continue;
        if (!runs.empty() && x - runs.back().right <= LetterGap) {
            Run& r = runs.back();
            r.right = x;
            r.top = std::min(r.top, top);
            r.bottom = std::max(r.bottom, bottom);
        } else {
            runs.push_back({x, x, top, bottom});
        }
    }
    std::vector<std::pair<int, int>> centres;
    for (const Run& r : runs) centres.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return centres;
}

TEST_F(QtEmbedOnScreen, TheToolbarsTurnTurnsTheHostedPictureAndClosingEndsTheProgram) {
    const Pixels setUp = Expected(0.0);
    const Pixels turned = Expected(FramesPerTurn * FrameStep);
    ASSERT_NE(setUp, turned);

    ExampleProcess example;
    ASSERT_TRUE(example.Started());
    const Window window = FindWindow(std::chrono::seconds(20));
    ASSERT_NE(window, 0u) << "the example's window did not appear";

    // The hosted control shows the picture somewhere below the toolbar.
    std::optional<std::pair<int, int>> at;
    const auto shownBy = Clock::now() + std::chrono::seconds(10);
    while (!(at = Find(WholeWindow(window), setUp)) && Clock::now() < shownBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(at) << "the window does not show the picture";
    const auto [left, top] = *at;
    ASSERT_GT(top, 0) << "no toolbar above the picture";

    const Pixels whole = WholeWindow(window);
    const std::vector<std::pair<int, int>> labels = Labels(Sample(window, 0, 0, whole.width, top));
    ASSERT_EQ(labels.size(), 2u) << "the toolbar should show Open... and Turn";
    Click(window, labels[1].first, labels[1].second);

    const auto turnedBy = Clock::now() + std::chrono::seconds(10);
    Pixels area;
    while ((area = Sample(window, left, top, Area, Area)) != turned && Clock::now() < turnedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(area, turned) << "the area does not show the picture turned by 30 degrees";

    Close(window);
    const std::optional<int> status = example.Wait(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the example did not end after its window was closed";
    EXPECT_EQ(*status, 0);
}

} // namespace
