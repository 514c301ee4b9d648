// The canvas's text without a toolkit: it asks the installed renderer for the masks and applies
// them to its bitmap, clipped; without a renderer text output raises.
#include "platform/graphics/detail/TextRenderer.h"

#include "GraphicsTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/graphics/TCanvas.h"

#include <gtest/gtest.h>
#include <string>

using namespace ximage3;

namespace {

// Draws every text as a 3 x 2 cell whose left column is full ink, middle column half ink and
// right column none, its top-left corner at the point asked for.
class CellRenderer final : public TTextRenderer {
public:
    TextMask RenderText(const LOGFONT&, int x, int y, const std::string& text,
                        bool antialias) override {
        lastText = text;
        lastAntialias = antialias;
        TextMask mask{x, y, 3, 2, {}, {}};
        mask.ink = {255, 128, 0, 255, 128, 0};
        mask.cell.assign(6, 255);
        return mask;
    }
    TextExtent MeasureText(const LOGFONT&, const std::string& text) override {
        return {static_cast<int>(3 * text.size()), 2};
    }
    bool RendersWithOutlineFont(const LOGFONT&) override { return true; }

    std::string lastText;
    bool lastAntialias = false;
};

class CanvasTextTest : public ::testing::Test {
protected:
    void SetUp() override { SetTextRenderer(&renderer); }
    void TearDown() override { SetTextRenderer(nullptr); }
    CellRenderer renderer;
};

TEST_F(CanvasTextTest, AnIndexedBitmapTakesTheInkWhereCoverageReachesHalf) {
    TBitmap b;
    MakeGrey8(b, 6, 4);
    TCanvas* c = b.Canvas();
    c->Font()->SetColor(Grey(200));
    c->Brush()->SetColor(Grey(50));
    c->TextOut(1, 1, "A");
    EXPECT_EQ(renderer.lastText, "A");
    EXPECT_FALSE(renderer.lastAntialias) << "no blending on a palette";
    for (int y = 1; y <= 2; ++y) {
        EXPECT_EQ(c->Pixel(1, y), Grey(200));
        EXPECT_EQ(c->Pixel(2, y), Grey(200)) << "128 of 255 is ink";
        EXPECT_EQ(c->Pixel(3, y), Grey(50)) << "the opaque brush fills the cell";
    }
    EXPECT_EQ(c->Pixel(0, 0), clBlack);
    EXPECT_EQ(c->Pixel(4, 1), clBlack);
}

TEST_F(CanvasTextTest, ATrueColourBitmapBlendsAndAClearBrushLeavesTheCell) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(4, 3);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect({0, 0, 4, 3});
    c->Font()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(2, 1, "A"); // the cell's right column lies outside: clipped
    EXPECT_TRUE(renderer.lastAntialias);
    EXPECT_EQ(c->Pixel(2, 1), clBlack);
    // 255 * (255 - 128) / 255, rounded: 127.
    EXPECT_EQ(c->Pixel(3, 1), RGB(127, 127, 127));
    EXPECT_EQ(c->Pixel(1, 1), clWhite);
    EXPECT_EQ(c->Pixel(2, 0), clWhite);
    EXPECT_EQ(c->TextWidth("AB"), 6);
    EXPECT_EQ(c->TextHeight("AB"), 2);
}

TEST(CanvasTextWithoutRenderer, Raises) {
    SetTextRenderer(nullptr);
    TBitmap b;
    MakeGrey8(b, 4, 4);
    EXPECT_THROW(b.Canvas()->TextOut(0, 0, "x"), EInvalidGraphicOperation);
    EXPECT_THROW(b.Canvas()->TextWidth("x"), EInvalidGraphicOperation);
}

} // namespace
