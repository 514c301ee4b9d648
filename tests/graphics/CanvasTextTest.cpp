#include "GraphicsTestSupport.h"
#include "InkProbe.h"
#include "platform/graphics/TCanvas.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using namespace ximage3;

namespace {

// "W" is heavy, "i" light: the centre of mass lies towards the start of "Wiii". Turned text
// lies in the quadrant of the point that it runs into, within a pixel.
TEST(CanvasText, InkFollowsTheEscapement) {
    struct Case {
        int escapement;
        int dx, dy;       // the direction the text runs on screen, y downwards
        int sideX, sideY; // +1: the ink lies right of (below) the point, -1: left of (above) it
        int slack;        // pixels the ink may cross the point's lines by
    } cases[] = {
        {0, 1, 0, +1, +1, 0},     // left to right
        {900, 0, -1, +1, -1, 1},  // bottom to top
        {-900, 0, 1, -1, +1, 1},  // top to bottom
        {1800, -1, 0, -1, -1, 1}, // right to left, upside down
    };
    const int px = 120, py = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE("escapement " + std::to_string(c.escapement));
        const Ink ink = TextInk(c.escapement, "Wiii", px, py);
        ASSERT_GT(ink.count, 30);
        const double midX = (ink.left + ink.right) / 2.0, midY = (ink.top + ink.bottom) / 2.0;
        const int width = ink.right - ink.left, height = ink.bottom - ink.top;
        if (c.sideX > 0)
            EXPECT_GE(ink.left, px - c.slack);
        else
            EXPECT_LE(ink.right, px + c.slack);
        if (c.sideY > 0)
            EXPECT_GE(ink.top, py - c.slack);
        else
            EXPECT_LE(ink.bottom, py + c.slack);
        if (c.dx) {
            EXPECT_GT(width, height);
            EXPECT_LT((ink.cx - midX) * c.dx, 0) << "it starts with the heavy W";
        } else {
            EXPECT_GT(height, width);
            EXPECT_LT((ink.cy - midY) * c.dy, 0) << "it starts with the heavy W";
        }
    }
}

TEST(CanvasText, OpaqueBrushFillsTheCellOnAnIndexedBitmap) {
    TBitmap b;
    MakeGrey8(b, 100, 40);
    TCanvas* c = b.Canvas();
    c->Font()->SetColor(Grey(255));
    c->Brush()->SetColor(Grey(100));
    c->TextOut(5, 5, "Hi");
    EXPECT_EQ(c->Pixel(5, 5), Grey(100)); // the cell's corner
    EXPECT_EQ(c->Pixel(4, 4), clBlack);   // outside the cell
    bool ink = false;
    for (int y = 5; y < 5 + c->TextHeight("Hi"); ++y)
        for (int x = 5; x < 5 + c->TextWidth("Hi"); ++x) ink |= c->Pixel(x, y) == Grey(255);
    EXPECT_TRUE(ink);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            TColor p = c->Pixel(x, y);
            ASSERT_TRUE(p == clBlack || p == Grey(100) || p == Grey(255))
                << "no blending on a palette";
        }
}

} // namespace
