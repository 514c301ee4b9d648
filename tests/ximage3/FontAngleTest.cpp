/*
 * Checks SetFontAngle, which turns the font of whichever canvas it is given, in two ways: by
 * reading the font's GDI record back through its handle, and by drawing text and measuring where
 * the ink fell. Angles are in tenths of a degree and run counter-clockwise, so 450 is 45 degrees.
 * The turn lives in the font handle rather than in a font property, which is why several tests
 * look at what replaces or keeps that handle.
 */
#include "GraphicsTestSupport.h"
#include "InkProbe.h"
#include "platform/widgetset/detail/WidgetSet.h"
#include "ximage3/ximage3.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace ximage3;

namespace {

// Starts from a zeroed record, so a byte that GetObject leaves unwritten is 0 in each result and
// cannot upset a memcmp of two records.
LOGFONT RecordOf(HFONT handle) {
    LOGFONT lf{};
    GetObject(handle, sizeof lf, &lf);
    return lf;
}

class FontAngle : public ::testing::Test {
protected:
    TXImage3 control{nullptr};
    TBitmap bitmap; // the canvas need not be the control's
    void SetUp() override { PrepareInkCanvas(bitmap); }
    TCanvas* canvas() { return bitmap.Canvas(); }

    Ink Draw(const std::string& text, int x = 120, int y = 120) {
        canvas()->TextOut(x, y, text);
        return InkOf(bitmap);
    }
};

TEST_F(FontAngle, WritesOnlyEscapementOrientationAndPrecision) {
    // Bold and underline put values into the record that a font rebuilt from defaults would lose.
    canvas()->Font()->SetStyle(fsBold | fsUnderline);
    canvas()->Font()->SetCharset(0);
    LOGFONT before = RecordOf(canvas()->Font()->Handle());
    control.SetFontAngle(canvas(), 450);
    LOGFONT after = RecordOf(canvas()->Font()->Handle());
    EXPECT_EQ(after.lfEscapement, 450);
    EXPECT_EQ(after.lfOrientation, 450);
    EXPECT_EQ(after.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    // The three fields that may change are set back to their old values, so that one comparison of
    // the whole record covers all the others.
    after.lfEscapement = before.lfEscapement;
    after.lfOrientation = before.lfOrientation;
    after.lfOutPrecision = before.lfOutPrecision;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << "another field changed";
    EXPECT_EQ(canvas()->Font()->Name(), "DejaVu Sans");
    EXPECT_EQ(canvas()->Font()->Style(), fsBold | fsUnderline);
}

TEST_F(FontAngle, ZeroIsLevelButAnOutlineFont) {
    control.SetFontAngle(canvas(), 0);
    LOGFONT lf = RecordOf(canvas()->Font()->Handle());
    // At angle 0 the escapement cannot show that the call did anything; the output precision can.
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_TRUE(RequireWidgetSet().RendersWithOutlineFont(lf));
}

// "W" is heavy and "i" light, so the ink's centre of mass lies towards the start of "Wiii".
TEST_F(FontAngle, TextRunsAlongTheAngleCounterClockwise) {
    struct Case {
        int angle;
        // Multiplying an offset by dx or dy folds opposite directions into one check. At 1800, dx
        // is -1 and the text lies left of 120, so the negative offset times -1 is positive.
        int dx, dy; // the direction the text runs on screen, y downwards
    } cases[] = {{0, 1, 0}, {900, 0, -1}, {-900, 0, 1}, {1800, -1, 0}, {2700, 0, 1}, {3600, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        // A new bitmap for each angle keeps the ink and the font of the previous case out of the
        // measurement.
        TBitmap fresh;
        PrepareInkCanvas(fresh);
        control.SetFontAngle(fresh.Canvas(), c.angle);
        fresh.Canvas()->TextOut(120, 120, "Wiii");
        const Ink ink = InkOf(fresh);
        ASSERT_GT(ink.count, 30);
        const double midX = (ink.left + ink.right) / 2.0, midY = (ink.top + ink.bottom) / 2.0;
        const int width = ink.right - ink.left, height = ink.bottom - ink.top;
        if (c.dx) {
            EXPECT_GT(width, height);
            EXPECT_GT((midX - 120) * c.dx, 0) << "the text lies the way it runs";
            EXPECT_LT((ink.cx - midX) * c.dx, 0) << "it starts with the heavy W";
        } else {
            EXPECT_GT(height, width);
            EXPECT_GT((midY - 120) * c.dy, 0) << "the text lies the way it runs";
            EXPECT_LT((ink.cy - midY) * c.dy, 0) << "it starts with the heavy W";
        }
    }
}

TEST_F(FontAngle, ASecondCallReplacesTheAngle) {
    control.SetFontAngle(canvas(), 450);
    control.SetFontAngle(canvas(), 900);
    LOGFONT lf = RecordOf(canvas()->Font()->Handle());
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    Ink ink = Draw("Wiii");
    // Text at 45 or 135 degrees fills a roughly square box, so a box more than twice as tall as
    // wide rules out both a kept and an added angle.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)); // 90 degrees, not 135
}

TEST_F(FontAngle, SizeLevelsTheFontAgainButColourDoesNot) {
    control.SetFontAngle(canvas(), 900);
    // Two different colours in a row, so at least one is a real change even if setting the present
    // colour does nothing.
    canvas()->Font()->SetColor(clWhite - 1);
    canvas()->Font()->SetColor(clWhite);
    EXPECT_EQ(RecordOf(canvas()->Font()->Handle()).lfEscapement, 900);
    // Even the size the font already has makes it drop the turned handle for a level one.
    canvas()->Font()->SetSize(canvas()->Font()->Size());
    LOGFONT lf = RecordOf(canvas()->Font()->Handle());
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
    Ink ink = Draw("Wiii");
    EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);
}

TEST_F(FontAngle, OnlyThisCanvasFontTurns) {
    TFont other; // same properties: shares the handle
    other.Assign(canvas()->Font());
    HFONT shared = canvas()->Font()->Handle();
    ASSERT_EQ(other.Handle(), shared);
    control.SetFontAngle(canvas(), 900);
    // The other font keeps the old handle, and that handle is still level: the turn makes a new
    // one instead of altering the shared one.
    EXPECT_EQ(other.Handle(), shared);
    EXPECT_EQ(RecordOf(shared).lfEscapement, 0);
}

TEST_F(FontAngle, AFontWithoutHandleGetsOneThenTurns) {
    TBitmap fresh;
    fresh.SetPixelFormat(pf24bit);
    fresh.SetSize(8, 8);
    // Asks HandleAllocated and not Handle, which would create the very handle whose absence is
    // needed here.
    ASSERT_FALSE(fresh.Canvas()->Font()->HandleAllocated());
    control.SetFontAngle(fresh.Canvas(), 300);
    EXPECT_TRUE(fresh.Canvas()->Font()->HandleAllocated());
    EXPECT_EQ(RecordOf(fresh.Canvas()->Font()->Handle()).lfEscapement, 300);
    EXPECT_EQ(fresh.Canvas()->Font()->Name(), TFont::DefaultName);
}

TEST_F(FontAngle, FailedCreationLeavesTheDefaultFont) {
    canvas()->Font()->SetHeight(-40);
    canvas()->Font()->Handle(); // made before the failure is armed: only the turned one fails
    GdiFailNextCreation(GdiKind::Font);
    control.SetFontAngle(canvas(), 900);
    // No exception reaches the caller: the font falls back to the default name and height at angle
    // 0, and can still be drawn with.
    EXPECT_EQ(canvas()->Font()->Name(), TFont::DefaultName);
    EXPECT_EQ(canvas()->Font()->Height(), TFont::DefaultHeight);
    EXPECT_EQ(RecordOf(canvas()->Font()->Handle()).lfEscapement, 0);
    canvas()->TextOut(10, 10, "still draws");
}

TEST(FontAngleHandles, NoHandleLeaks) {
    const LiveCounts start;
    {
        TXImage3 control(nullptr);
        TBitmap b;
        PrepareInkCanvas(b);
        for (int angle : {0, 450, 900, 1800, -900, 3600}) {
            control.SetFontAngle(b.Canvas(), angle);
            b.Canvas()->TextOut(100, 100, "x");
        }
        // The size change discards a turned font and the next call turns its replacement, so both
        // ways of letting go of a handle are counted.
        b.Canvas()->Font()->SetSize(12);
        control.SetFontAngle(b.Canvas(), 10);
    }
    EXPECT_EQ(LiveCounts{}, start);
}

} // namespace
