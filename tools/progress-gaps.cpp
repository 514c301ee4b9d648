// progress-gaps PICTURE [FOLDER]: how often a picture's long stages tell their progress, and how
// soon they stop when told to. Reads PICTURE (any format the class library reads), reduces it to
// 8 bits and writes the result as PNG, GIF, WebP, JPEG and a Windows bitmap into FOLDER (the
// system's temporary folder unless given; the files are removed), each stage once to the end,
// noting the longest time without an OnProgress call (the start and the end included), and once
// with Abort() called halfway, noting the time from that call until the stage has returned.
// The steps between stages that tell nothing (a graphic becoming a bitmap and back) are timed too.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/TWebPImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace ximage3;
using Clock = std::chrono::steady_clock;

namespace {

double MillisBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// What one run of a stage saw.
struct Watch {
    bool abortHalfway = false;
    Clock::time_point start, last, aborted;
    double longestGap = 0;
    int calls = 0;
    int percent = -1;             // of the last call (-1 before the first)
    int gapFrom = -1, gapTo = -1; // the percentages either side of the longest gap

    void Gap(Clock::time_point now, int from, int to) {
        const double gap = MillisBetween(last, now);
        if (gap <= longestGap) return;
        longestGap = gap, gapFrom = from, gapTo = to;
    }
    // Where the longest gap lay, between the percentages told: "12..13", "start..0", "101..end"
    // (101 standing for the stage's psEnding).
    std::string Where() const {
        auto at = [](int p, const char* none) {
            return p < 0 ? std::string(none) : std::to_string(p);
        };
        return at(gapFrom, "start") + ".." + at(gapTo, "end");
    }

    TProgressEvent Handler() {
        return [this](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                      const std::string&) {
            const auto now = Clock::now();
            const int at = stage == psEnding ? 101 : percent;
            Gap(now, this->percent, at);
            last = now;
            ++calls;
            this->percent = at;
            if (abortHalfway && percent >= 50) {
                aborted = now;
                Abort();
            }
        };
    }
};

// Runs `stage` to the end, then again stopped halfway, and prints a line of figures.
void Measure(const char* name, const std::function<void(TGraphic&)>& prepare,
             const std::function<void(TGraphic&)>& stage, TGraphic& graphic) {
    Watch whole;
    prepare(graphic);
    graphic.OnProgress = whole.Handler();
    whole.start = whole.last = Clock::now();
    stage(graphic);
    const auto end = Clock::now();
    const double total = MillisBetween(whole.start, end);
    whole.Gap(end, whole.percent, -1);

    Watch stopped;
    stopped.abortHalfway = true;
    prepare(graphic);
    graphic.OnProgress = stopped.Handler();
    stopped.start = stopped.last = Clock::now();
    double stopping = -1;
    try {
        stage(graphic);
    } catch (const EAbort&) {
        stopping = MillisBetween(stopped.aborted, Clock::now());
    }
    graphic.OnProgress = nullptr;
    if (stopping < 0)
        std::printf("%-22s %9.1f ms  %4d calls  longest still %7.1f ms (%s)  NOT STOPPED\n", name,
                    total, whole.calls, whole.longestGap, whole.Where().c_str());
    else
        std::printf("%-22s %9.1f ms  %4d calls  longest still %7.1f ms (%s)  stopped in %6.1f ms\n",
                    name, total, whole.calls, whole.longestGap, whole.Where().c_str(), stopping);
}

template <class F>
void Timed(const char* name, F&& step) {
    const auto start = Clock::now();
    step();
    std::printf("%-22s %9.1f ms  (tells no progress)\n", name, MillisBetween(start, Clock::now()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: progress-gaps PICTURE [FOLDER]\n");
        return 2;
    }
    const std::filesystem::path folder =
        argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    try {
        RegisterPictureFormats();
        TPicture picture;
        Watch read;
        // TPicture hands its handler to the graphic it makes; the read is measured through it.
        auto loadWhole = [&](bool abortHalfway) {
            Watch watch;
            watch.abortHalfway = abortHalfway;
            picture.OnProgress = watch.Handler();
            watch.start = watch.last = Clock::now();
            double stopping = -1;
            try {
                picture.LoadFromFile(argv[1]);
            } catch (const EAbort&) {
                stopping = MillisBetween(watch.aborted, Clock::now());
            }
            const auto end = Clock::now();
            watch.Gap(end, watch.percent, -1);
            if (!abortHalfway)
                std::printf("%-22s %9.1f ms  %4d calls  longest still %7.1f ms (%s)", "read",
                            MillisBetween(watch.start, end), watch.calls, watch.longestGap,
                            watch.Where().c_str());
            else
                std::printf("  stopped in %6.1f ms\n", stopping);
        };
        loadWhole(false);
        loadWhole(true);
        picture.OnProgress = nullptr;
        std::printf("picture %d x %d\n", picture.Width(), picture.Height());

        TBitmap bitmap;
        TBitmap full;
        Timed("to a bitmap", [&] { full.Assign(picture.Graphic()); });
        Measure(
            "reduce to 8 bits", [&](TGraphic&) { bitmap.Assign(&full); },
            [&](TGraphic&) { bitmap.SetPixelFormat(pf8bit); }, bitmap);
        // The stopped run leaves the bitmap as it was: reduced once more for the writers.
        bitmap.Assign(&full);
        bitmap.SetPixelFormat(pf8bit);

        const struct {
            const char* name;
            std::unique_ptr<TGraphic> graphic;
        } writers[] = {
            {"write png", std::make_unique<TPngImage>()},
            {"write gif", std::make_unique<TGIFImage>()},
            {"write webp", std::make_unique<TWebPImage>()},
            {"write jpg", std::make_unique<TJPEGImage>()},
            {"write bmp", nullptr},
        };
        for (const auto& w : writers) {
            const std::string path =
                (folder / (std::string("progress-gaps.") + (w.name + 6))).string();
            TGraphic& graphic = w.graphic ? *w.graphic : static_cast<TGraphic&>(bitmap);
            if (w.graphic) Timed("  from the bitmap", [&] { w.graphic->Assign(&bitmap); });
            Measure(
                w.name, [](TGraphic&) {}, [&](TGraphic& g) { g.SaveToFile(path); }, graphic);
            std::filesystem::remove(path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "progress-gaps: %s\n", e.what());
        return 1;
    }
    return 0;
}
