// Runs the demo's form in a folder of its own, offscreen, and records its frames.
#pragma once

#include "WindowTestSupport.h"
#include "demo/TForm1.h"
#include "raster/raster.h"

#include <QImage>
#include <QMessageBox>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace ximage3;

namespace fs = std::filesystem;

class DemoTest : public WindowTest {
public:
    // What the window shows, as the user sees it.
    static QImage Screen() {
        return WidgetOf(Form1)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

protected:
    void SetUp() override {
        WindowTest::SetUp();
        scratch_.emplace("demo-test");
    }
    void TearDown() override {
        scratch_.reset();
        WindowTest::TearDown(); // destroys the application object and with it the form
        Form1 = nullptr;
    }

    const fs::path& dir() const { return scratch_->Path(); }
    static void CopyDemoPicture() {
        fs::copy_file(fs::path(DEMO_ASSET_DIR) / DemoPictureName, DemoPictureName);
    }

    // Creates the form; exceptions from set-up are collected instead of shown.
    void CreateForm() {
        Application->OnException = [this](TObject*, const Exception& e) {
            errors.push_back(e.Message);
        };
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
    }

    // Records bitmap 0 each time a frame is drawn on the control.
    void RecordFrames() {
        TCanvas* canvas = Form1->xmg->Canvas();
        auto repaint = canvas->OnChange;
        canvas->OnChange = [this, repaint] {
            TBitmap* frame = Form1->xmg->Bmps[0];
            frames.emplace_back(frame->PixelMemory(), frame->PixelMemory() + 400 * 400);
            if (onFrame) onFrame(static_cast<int>(frames.size()) - 1);
            if (repaint) repaint();
        };
    }

    // The frames one click must give from the current state of bitmaps 0 and 1.
    static std::vector<std::vector<std::uint8_t>> ExpectedFrames(int count = 25) {
        TXImage3* xmg = Form1->xmg;
        std::vector<std::uint8_t> source(xmg->Bmps[1]->PixelMemory(),
                                         xmg->Bmps[1]->PixelMemory() + 160000);
        std::vector<std::uint8_t> frame(xmg->Bmps[0]->PixelMemory(),
                                        xmg->Bmps[0]->PixelMemory() + 160000);
        std::vector<std::uint8_t*> src(400), dst(400);
        for (int r = 0; r < 400; ++r)
            src[r] = source.data() + 400 * r, dst[r] = frame.data() + 400 * r;
        std::vector<std::vector<std::uint8_t>> frames;
        double angle = 0.0;
        for (int i = 0; i < count; ++i, angle += RotationStep) {
            RotateBmp(src.data(), dst.data(), 400, 400, angle);
            frames.push_back(frame);
        }
        return frames;
    }

    std::vector<std::string> errors;
    std::vector<std::vector<std::uint8_t>> frames;
    std::function<void(int frame)> onFrame;

private:
    std::optional<ScratchFolder> scratch_;
};

inline QRgb ToQRgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
