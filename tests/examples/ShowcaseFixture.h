// The showcase's test fixture: the form made as the program makes it, in a scratch folder
// holding the demo's picture and a palette, with what the tests compare against: the rows of a
// bitmap, what RotateBmp makes of the source, a picture written to order, and a format of the
// tests' own whose reading can be watched.
#pragma once

#include "WindowTestSupport.h"
#include "examples/showcase/PictureErrors.h"
#include "examples/showcase/TShowcaseForm.h"
#include "platform/core/ParamStr.h"
#include "platform/core/detail/ProgramArguments.h"
#include "platform/forms/WinMain.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "raster/raster.h"
#include "tests/graphics/TestPattern.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace showcase_test {

using namespace ximage3;
namespace fs = std::filesystem;

constexpr double Pi = 3.14159265358979323846;

using Pixels = std::vector<std::uint8_t>;

// The rows of an 8-bit bitmap, bottom first, without their padding.
inline Pixels RowsOf(TBitmap* bitmap, std::uint8_t** rows = nullptr) {
    Pixels pixels;
    const std::uint8_t* bottom = bitmap->PixelMemory();
    for (int r = 0; r < bitmap->Height(); ++r) {
        const std::uint8_t* row = rows ? rows[r] : bottom + std::size_t(r) * bitmap->Stride();
        pixels.insert(pixels.end(), row, row + bitmap->Width());
    }
    return pixels;
}

class ShowcaseTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        scratch_.emplace("showcase-test");
        for (const char* asset : {"plim256b.bmp", "color1.pal"})
            fs::copy_file(fs::path(DEMO_ASSET_DIR) / asset, asset);
        SetProgramArguments({"showcase"});
    }
    void TearDown() override {
        scratch_.reset();
        WindowTest::TearDown();
        ShowcaseForm = nullptr;
        SetProgramArguments({});
    }

    void CreateForm() {
        Application->OnException = [this](TObject*, const Exception& e) {
            errors.push_back(e.Message);
        };
        Application->CreateForm(ShowcaseForm);
        ASSERT_NE(ShowcaseForm, nullptr);
        form = ShowcaseForm;
        xmg = form->xmg;
        // As the program does once its window is up.
        form->OpenNamedPicture();
    }

    // The index around the picture in the working area.
    std::uint8_t Backdrop() const { return std::uint8_t(std::max(0, form->BackdropIndex())); }
    // What RotateBmp gives from the source at `degrees`, onto the turned bitmap's corners.
    Pixels Expected(double radians) const {
        TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
        const int w = turned->Width(), h = turned->Height();
        Pixels source =
            RowsOf(xmg->Bmps[TShowcaseForm::Source], xmg->RowTables[TShowcaseForm::Source]);
        Pixels out(source.size(), Backdrop());
        std::vector<std::uint8_t*> src(static_cast<std::size_t>(h)),
            dst(static_cast<std::size_t>(h));
        for (int r = 0; r < h; ++r)
            src[std::size_t(r)] = source.data() + std::size_t(r) * w,
            dst[std::size_t(r)] = out.data() + std::size_t(r) * w;
        RotateBmp(src.data(), dst.data(), h, w, radians);
        return out;
    }
    // The smallest rectangle of the turned bitmap (from its top left) holding every pixel that
    // is not the backdrop's, and its rows from the top.
    TRect TurnedBounds() const {
        TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
        const int w = turned->Width(), h = turned->Height();
        const Pixels pixels = Turned();
        TRect box{w, h, 0, 0};
        for (int top = 0; top < h; ++top)
            for (int x = 0; x < w; ++x)
                if (pixels[std::size_t(h - 1 - top) * std::size_t(w) + std::size_t(x)] !=
                    Backdrop()) {
                    box.Left = std::min(box.Left, x), box.Right = std::max(box.Right, x + 1);
                    box.Top = std::min(box.Top, top), box.Bottom = std::max(box.Bottom, top + 1);
                }
        return box;
    }
    Pixels TurnedPart(const TRect& box) const { // bottom row first, as RowsOf gives them
        TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
        const int w = turned->Width(), h = turned->Height();
        const Pixels pixels = Turned();
        Pixels part;
        for (int top = box.Bottom - 1; top >= box.Top; --top) {
            const auto row = pixels.begin() + std::ptrdiff_t(h - 1 - top) * w;
            part.insert(part.end(), row + box.Left, row + box.Right);
        }
        return part;
    }
    Pixels Turned() const {
        return RowsOf(xmg->Bmps[TShowcaseForm::Turned], xmg->RowTables[TShowcaseForm::Turned]);
    }

    // A 24-bit picture of the given size whose colours vary with the position.
    static void WritePicture(const std::string& name, int width, int height) {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(width, height);
        for (int y = 0; y < height; ++y) {
            auto* row = static_cast<std::uint8_t*>(picture.ScanLine(y));
            for (int x = 0; x < width; ++x)
                row[3 * x] = std::uint8_t(x * 255 / width), row[3 * x + 1] = std::uint8_t(y * 4),
                        row[3 * x + 2] = std::uint8_t((x + y) % 3 * 100);
        }
        picture.SaveToFile(name);
    }

    std::vector<std::string> errors;
    TShowcaseForm* form = nullptr;
    TXImage3* xmg = nullptr;

private:
    std::optional<ScratchFolder> scratch_;
};

// A picture of the test pattern's format whose reading can be watched: it reports its progress
// as the pattern does, and runs DuringLoad while it reads.
class WatchedPattern : public TestPattern {
public:
    static inline std::function<void()> DuringLoad;
    void LoadFromFile(const std::string& fileName) override {
        if (DuringLoad) DuringLoad();
        TestPattern::LoadFromFile(fileName);
    }
};

// With the pattern registered after the bitmaps, as another format.
class ShowcaseFormatsTest : public ShowcaseTest {
protected:
    void SetUp() override {
        ShowcaseTest::SetUp();
        RegisterPictureFormats(); // before the test format, whichever test runs first
        TPicture::RegisterFileFormat<WatchedPattern>("pattern", "Test patterns");
    }
    void TearDown() override {
        WatchedPattern::DuringLoad = nullptr;
        TPicture::UnregisterFileFormat("pattern");
        ShowcaseTest::TearDown();
    }
};

// The registered formats' entries of a dialog's filter, by their descriptions ("PNG images"),
// in the order the filter lists them.
inline QStringList FilterTypes(const std::string& filter) {
    QStringList types;
    const QStringList parts = QString::fromStdString(filter).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) types << parts[i].section(" (", 0, 0);
    return types;
}

} // namespace showcase_test
