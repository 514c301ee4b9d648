// Long work stopped by its progress handler (Abort): reading each format, the reduction to a
// palette, writing each format. The work ends with EAbort, what was there before stays, the
// progress is ended for a bar to go, and no file is left half written.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/TWebPImage.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace ximage3;
using namespace imagingtest;

namespace {

// A true-colour photo-like picture, large enough that every stage reports before it is done.
void Photo(TBitmap& bitmap, int width = 640, int height = 480) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = std::uint8_t(x * 255 / width);
            row[3 * x + 1] = std::uint8_t(y * 255 / height);
            row[3 * x + 2] = std::uint8_t((x * 7 + y * 13) % 256);
        }
    }
}

// Stops the work at its first report past psStarting, and notes what it was told.
struct Stopper {
    bool stopped = false;
    bool endedAfter = false; // psEnding came after the stop
    TProgressEvent Handler() {
        return [this](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&,
                      const std::string&) {
            if (stage == psEnding) {
                endedAfter = stopped;
                return;
            }
            if (stage == psRunning && !stopped) {
                stopped = true;
                Abort();
            }
        };
    }
};

std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A graphic of each format, holding the photo (as 8 bits where `palette`).
struct Format {
    const char* extension;
    std::function<std::unique_ptr<TGraphic>()> make;
};
template <class G>
std::unique_ptr<TGraphic> Make() {
    return std::make_unique<G>();
}
const Format kFormats[] = {
    {"png", Make<TPngImage>},   {"gif", Make<TGIFImage>}, {"jpg", Make<TJPEGImage>},
    {"webp", Make<TWebPImage>}, {"bmp", Make<TBitmap>},
};

class Stopped : public FormatFiles {
protected:
    // The photo as a file of that format.
    std::string PhotoFile(const Format& format, const std::string& name) {
        TBitmap photo;
        Photo(photo);
        std::unique_ptr<TGraphic> graphic = format.make();
        graphic->Assign(&photo);
        const std::string path = (dir / (name + "." + format.extension)).string();
        graphic->SaveToFile(path);
        return path;
    }
};

TEST_F(Stopped, ReadingEachFormatKeepsThePictureBefore) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.extension);
        TPicture picture;
        TBitmap small;
        Photo(small, 8, 6);
        const std::string smallFile = (dir / "small.bmp").string();
        small.SaveToFile(smallFile);
        picture.LoadFromFile(smallFile);
        const TGraphic* before = picture.Graphic();
        Stopper stopper;
        picture.OnProgress = stopper.Handler();
        EXPECT_THROW(picture.LoadFromFile(PhotoFile(format, "photo")), EAbort);
        EXPECT_TRUE(stopper.stopped);
        EXPECT_TRUE(stopper.endedAfter) << "psEnding after the stop, for a progress bar";
        EXPECT_EQ(picture.Graphic(), before);
        EXPECT_EQ(picture.Width(), 8);
        // The next read, unstopped, goes through.
        picture.OnProgress = nullptr;
        picture.LoadFromFile(PhotoFile(format, "again"));
        EXPECT_EQ(picture.Width(), 640);
    }
}

TEST_F(Stopped, TheReductionLeavesTheBitmapAsItWasAndThePoolFree) {
    TBitmap bitmap;
    Photo(bitmap, 1024, 768); // shared out to the pool's threads
    TBitmap original;
    original.Assign(&bitmap);
    const std::uint8_t* pixels = bitmap.PixelMemory();
    Stopper stopper;
    bitmap.OnProgress = stopper.Handler();
    for (const TDitherMode dither : {dmFloydSteinberg, dmNearest}) {
        SCOPED_TRACE(dither == dmNearest ? "nearest" : "dithered");
        stopper = {};
        bitmap.SetDitherMode(dither);
        EXPECT_THROW(bitmap.SetPixelFormat(pf8bit), EAbort);
        EXPECT_TRUE(stopper.endedAfter);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        EXPECT_EQ(bitmap.PixelMemory(), pixels) << "the same picture, not a copy";
    }
    EXPECT_EQ(std::memcmp(bitmap.PixelMemory(), original.PixelMemory(),
                          std::size_t(bitmap.Stride()) * 768),
              0);
    // The pool's threads were stopped with the work: another reduction runs to its end.
    bitmap.OnProgress = nullptr;
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
}

TEST_F(Stopped, WritingEachFormatLeavesTheFileBeforeAndNoOther) {
    TBitmap photo;
    Photo(photo);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.extension);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::unique_ptr<TGraphic> graphic = format.make();
        graphic->Assign(&photo);
        const std::string existing = Write(std::string("kept.") + format.extension, {1, 2, 3});
        const std::string fresh = (dir / (std::string("new.") + format.extension)).string();
        for (const std::string& path : {existing, fresh}) {
            Stopper stopper;
            graphic->OnProgress = stopper.Handler();
            EXPECT_THROW(graphic->SaveToFile(path), EAbort) << path;
            EXPECT_TRUE(stopper.endedAfter);
        }
        EXPECT_EQ(ReadAll(existing), (Bytes{1, 2, 3}));
        EXPECT_EQ(Listing(dir), std::vector<std::string>{std::string("kept.") + format.extension})
            << "no new file and no temporary one";
    }
}

} // namespace
