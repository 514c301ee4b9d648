// What a person at the screen sees of a turn. The demo runs as its own process on a real X
// server (Xvfb, started by ctest through xvfb-run); this program clicks its button through
// the server and watches the window's pixels from outside, as fast as the server gives them
// (a sample every few milliseconds). A frame that the display would never show for a whole
// refresh is missed here too.
#include "platform/bmp/BmpImage.h"
#include "raster/raster.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status...) would clash with the headers above.
#include "tests/support/XScreen.h"

using namespace ximage3;

namespace {

using xscreen::Clock;
using Pixels = std::vector<std::uint32_t>; // 400 x 400, top row first, 0x00RRGGBB

constexpr int Area = 400;
constexpr int AreaLeft = 8, AreaTop = 8;                      // the image control in the window
constexpr int ButtonX = 184 + 75 / 2, ButtonY = 416 + 25 / 2; // the button's centre
constexpr int FrameCount = 25;
constexpr double Step = 0.261799; // radians from one frame to the next

// What the window must show: the picture as set-up leaves it (at (72, 72) on index 0), and
// the 25 frames of a click, computed the way the demo computes them with RotateBmp, each index
// shown in its palette colour.
struct Expected {
    Pixels setUp;
    std::vector<Pixels> frames;
};

Expected ExpectedPictures() {
    const bmp::BmpImage picture = bmp::ReadBmpFile(std::string(DEMO_ASSET_DIR) + "/plim256b.bmp");
    EXPECT_EQ(picture.bitsPerPixel, 8);
    auto shown = [&](const std::vector<std::uint8_t>& bottomUp) {
        Pixels p(Area * Area);
        for (int top = 0; top < Area; ++top)
            for (int x = 0; x < Area; ++x) {
                const bmp::Rgbq c =
                    picture.colors[bottomUp[std::size_t(Area - 1 - top) * Area + x]];
                p[std::size_t(top) * Area + x] =
                    std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
            }
        return p;
    };
    std::vector<std::uint8_t> source(Area * Area, 0), frame(Area * Area, 0);
    for (int row = 0; row < picture.height; ++row)
        std::memcpy(&source[std::size_t(72 + row) * Area + 72],
                    &picture.pixels[std::size_t(row) * picture.stride], std::size_t(picture.width));
    std::vector<std::uint8_t*> src(Area), dst(Area);
    for (int r = 0; r < Area; ++r)
        src[r] = &source[std::size_t(r) * Area], dst[r] = &frame[std::size_t(r) * Area];

    Expected e{shown(source), {}};
    double angle = 0.0;
    for (int i = 0; i < FrameCount; ++i, angle += Step) {
        RotateBmp(src.data(), dst.data(), Area, Area, angle);
        e.frames.push_back(shown(frame));
    }
    return e;
}

std::uint64_t Hash(const Pixels& p) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t v : p) h = (h ^ v) * 1099511628211ull;
    return h;
}

// The demo as a child process, in the folder of its files, on the X server of DISPLAY.
struct DemoProcess : xscreen::ChildProgram {
    DemoProcess() : ChildProgram(DEMO_PROGRAM, DEMO_ASSET_DIR, LEAK_SUPPRESSIONS) {}
};

class TurnOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        display_.reset(XOpenDisplay(nullptr));
        if (!display_) GTEST_SKIP() << "no X server (ctest runs this under xvfb-run)";
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display_.get(), &event, &error, &major, &minor));
    }

    Display* display() const { return display_.get(); }

    // The demo's top-level window once it is mapped, or 0.
    Window FindWindow(std::chrono::milliseconds timeout) {
        return xscreen::FindTopLevelWindow(
            display(), [](const std::string& title) { return title == "Bitmap Rotation Demo"; },
            timeout);
    }

    // The image area as the server holds it now.
    Pixels Sample(Window window) {
        return xscreen::ReadPixels(display(), window, AreaLeft, AreaTop, Area, Area);
    }

    void Click(Window window, int x, int y) { xscreen::Click(display(), window, x, y); }
    void Close(Window window) { xscreen::Close(display(), window); }

private:
    xscreen::DisplayPtr display_;
};

TEST_F(TurnOnScreen, AClickShowsEveryFrameOfTheTurnInOrderForAboutARefreshEach) {
    const Expected expected = ExpectedPictures();
    // The pictures the watcher can tell apart: the set-up picture (SetUp) and frames 0 to 23.
    // The last frame, 24 steps of 0.261799, is a hair short of a full turn and looks just like
    // the first.
    constexpr int SetUp = -1;
    ASSERT_TRUE(expected.frames.back() == expected.frames.front());
    std::map<std::uint64_t, int> pictureOf{{Hash(expected.setUp), SetUp}};
    for (int i = 0; i < FrameCount - 1; ++i)
        pictureOf.emplace(Hash(expected.frames[std::size_t(i)]), i);
    ASSERT_EQ(pictureOf.size(), std::size_t(FrameCount)) << "the pictures must differ";
    auto identify = [&](const Pixels& p) {
        auto it = pictureOf.find(Hash(p));
        if (it == pictureOf.end()) return -2;
        const Pixels& known =
            it->second == SetUp ? expected.setUp : expected.frames[std::size_t(it->second)];
        return p == known ? it->second : -2;
    };
    // What the watcher must see from the click on: the set-up picture, the frames 0 to 23, and
    // the first frame once more.
    std::vector<int> turn{SetUp};
    for (int i = 0; i < FrameCount - 1; ++i) turn.push_back(i);
    turn.push_back(0);

    DemoProcess demo;
    ASSERT_TRUE(demo.Started());
    const Window window = FindWindow(std::chrono::seconds(20));
    ASSERT_NE(window, 0u) << "the demo's window did not appear";

    const auto shownBy = Clock::now() + std::chrono::seconds(10);
    while (identify(Sample(window)) != SetUp && Clock::now() < shownBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(identify(Sample(window)), SetUp) << "the window does not show the picture";

    // Click, and watch until the last frame has stood for a while.
    // Every sample: when it was asked for and when it came back, after the click, and which
    // picture it showed. The server read the window somewhere between the two: the watcher may
    // be held up by the machine's other work after the server answered, and the time it then
    // reads tells nothing of what the screen showed meanwhile.
    struct Sampled {
        Clock::duration asked, at;
        int picture;
    };
    std::vector<Sampled> samples;
    const Clock::time_point clicked = Clock::now();
    Click(window, ButtonX, ButtonY);
    Clock::duration backToFirst{-1}; // when the last frame, which looks like the first, came
    bool late = false;               // a frame of the second half has been seen
    while (Clock::now() - clicked < std::chrono::seconds(5)) {
        const auto asked = Clock::now() - clicked;
        const int picture = identify(Sample(window));
        const auto at = Clock::now() - clicked;
        samples.push_back({asked, at, picture});
        late = late || picture >= FrameCount / 2;
        if (late && picture == 0 && backToFirst.count() < 0) backToFirst = at;
        if (backToFirst.count() >= 0 && at - backToFirst > std::chrono::milliseconds(200)) break;
    }

    // What the area showed, change by change: the set-up picture before the click, then the
    // runs of equal samples. Samples that showed no whole picture are counted. A run's picture
    // was on the screen by the time its first sample came back, and still when its last sample
    // was asked for.
    struct Run {
        int picture;
        Clock::duration first, lastAsked;
    };
    std::vector<Run> runs{{SetUp, {}, {}}};
    int unknown = 0;
    for (const Sampled& s : samples) {
        if (s.picture == -2) {
            ++unknown;
        } else if (runs.back().picture == s.picture) {
            runs.back().lastAsked = s.asked;
        } else {
            runs.push_back({s.picture, s.at, s.asked});
        }
    }
    std::string order;
    for (const Run& r : runs) order += std::to_string(r.picture) + " ";
    order += "(" + std::to_string(samples.size()) + " samples)";
    EXPECT_EQ(unknown, 0) << "samples that showed no whole picture";

    // The runs must follow the turn in order. A frame of the turn may be missing only where
    // the watcher looked away for as long as the frames missed there would have been shown
    // (a refresh each, less a tenth): so a frame that was replaced before a refresh is
    // always caught, and a watcher that the machine's load holds back is not taken for one.
    const auto refresh = std::chrono::duration<double>(1.0 / 60 * 0.9);
    std::size_t next = 0; // in turn
    int missed = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::size_t j = next;
        while (j < turn.size() && turn[j] != runs[i].picture) ++j;
        ASSERT_LT(j, turn.size()) << "picture " << runs[i].picture << " out of order: " << order;
        const std::size_t skipped = j - next;
        if (skipped > 0) {
            // From the last look at the picture before to the first look at this one: the
            // longest the frames missed between them can have been shown.
            const auto away = runs[i].first - runs[i - 1].lastAsked;
            EXPECT_GE(away, skipped * refresh) << skipped << " frame(s) before " << runs[i].picture
                                               << " were shown for less than a refresh: " << order;
            missed += int(skipped);
        }
        next = j + 1;
    }
    ASSERT_EQ(next, turn.size()) << "the turn did not come to its end: " << order;
    EXPECT_LE(missed, FrameCount / 3) << "the watcher saw too little to judge: " << order;

    // Frame 0 comes within a refresh or two of the click; 24 refreshes later the last one. Each
    // came after the last look at the picture before it, and by the first look at it: only the
    // earliest frame 0 can have come is held against the first limit, and the longest the turn
    // can have taken against the second, so that a watcher held up is not taken for a late demo.
    using ms = std::chrono::duration<double, std::milli>;
    const double first = ms(runs[1].first).count();
    const double last = ms(runs.back().first).count();
    const double firstAtEarliest = ms(runs[0].lastAsked).count();
    std::printf("frame 0 after %.1f ms, the last after %.1f ms; %zu samples, %d frames between "
                "samples\n",
                first, last, samples.size(), missed);
    EXPECT_LT(firstAtEarliest, 100.0);
    EXPECT_GT(last - firstAtEarliest, 24 * 1000.0 / 60 * 0.85)
        << "frames replaced before a refresh";

    Close(window);
    const std::optional<int> status = demo.Wait(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the demo did not end after its window was closed";
    EXPECT_EQ(*status, 0);
}

} // namespace
