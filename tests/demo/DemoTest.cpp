/*
 * Runs the demo form inside the test process and checks its layout, its bitmaps, the 25 frames of
 * a click, and what nesting or closing does to a running turn. Each test copies the picture first,
 * then gets the form from CreateForm or, in the last test, from WinMain. RecordFrames comes after
 * the form exists and before the click, so that `frames` holds the whole turn and `onFrame` can
 * step in at a chosen frame. Expected pixels are worked out from the palette indices, stored
 * bottom row first, while screen positions count from the top.
 */
#include "DemoFixture.h"
#include "platform/forms/WinMain.h"

#include <QTest>
#include <QTimer>
#include <cmath>

using namespace ximage3;

namespace {

TEST_F(DemoTest, TheWindowIsAsLaidOut) {
    CopyDemoPicture();
    CreateForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Form1->Caption(), "Bitmap Rotation Demo");
    EXPECT_EQ(Form1->ClientWidth(), 416);
    EXPECT_EQ(Form1->ClientHeight(), 453);
    QWidget* window = WidgetOf(Form1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Bitmap Rotation Demo");
    EXPECT_EQ(window->size(), QSize(416, 453));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the frame is fixed";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Form1->xmg->Width(), 400);
    EXPECT_EQ(Form1->xmg->Height(), 400);
    // The control's 400 pixels with 8 on either side make the client width of 416; the button's
    // top is likewise 8 + 400 + 8 = 416.
    EXPECT_EQ(WidgetOf(Form1->Button1)->geometry(), QRect(184, 416, 75, 25));
    EXPECT_TRUE(Form1->Button1->Enabled());
}

TEST_F(DemoTest, SetUpCentresThePictureOnIndexZero) {
    CopyDemoPicture();
    CreateForm();
    TXImage3* xmg = Form1->xmg;
    for (int i : {0, 1}) {
        EXPECT_EQ(xmg->Bmps[i]->Width(), 400);
        EXPECT_EQ(xmg->Bmps[i]->Height(), 400);
        EXPECT_EQ(xmg->Bmps[i]->PixelFormat(), pf8bit);
        // Row 0 of the table is the start of the pixel memory, which is the bottom row of the
        // picture.
        EXPECT_EQ(xmg->RowTables[i][0], xmg->Bmps[i]->PixelMemory());
        // With equal palettes an index copied from one bitmap to another keeps its colour.
        EXPECT_EQ(xmg->Bmps[i]->PaletteColors(), xmg->Bmps[2]->PaletteColors());
    }
    EXPECT_EQ(xmg->Bmps[2]->Width(), 256);
    for (int r = 0; r < 400; ++r)
        for (int k = 0; k < 400; ++k) ASSERT_EQ(xmg->RowTables[0][r][k], 0) << r << "," << k;
    // Bitmap 1: the picture at (72, 72) from the top left, index 0 around it.
    const std::uint8_t* picture = xmg->Bmps[2]->PixelMemory();
    for (int top = 0; top < 400; ++top)
        for (int x = 0; x < 400; ++x) {
            bool inside = top >= 72 && top < 328 && x >= 72 && x < 328;
            // The margin is (400 - 256) / 2 = 72. Both sides are stored bottom up, so the row is
            // flipped: top = 72 reads picture row 255, top = 327 reads row 0. A row of 256
            // one-byte pixels needs no padding, so 256 is also the stride.
            int expected = inside ? picture[(255 - (top - 72)) * 256 + (x - 72)] : 0;
            ASSERT_EQ(xmg->RowTables[1][399 - top][x], expected) << x << "," << top;
        }

    // On screen: client pixels 80 to 335 show the picture.
    const QImage screen = Screen();
    const auto colours = xmg->Bmps[2]->PaletteColors();
    // Takes picture coordinates from the top left. The control starts at client pixel 8 and the
    // picture 72 further in, so client (200, 150) is picture (120, 70).
    auto shown = [&](int x, int top) { return ToQRgb(colours[picture[(255 - top) * 256 + x]]); };
    EXPECT_EQ(screen.pixel(80, 80), shown(0, 0));
    EXPECT_EQ(screen.pixel(335, 80), shown(255, 0));
    EXPECT_EQ(screen.pixel(80, 335), shown(0, 255));
    EXPECT_EQ(screen.pixel(335, 335), shown(255, 255));
    EXPECT_EQ(screen.pixel(200, 150), shown(120, 70));
    // One pixel beyond each edge of the picture, then two opposite corners of the control.
    for (QPoint p : {QPoint(79, 200), QPoint(336, 200), QPoint(200, 79), QPoint(200, 336),
                     QPoint(8, 8), QPoint(407, 407)})
        EXPECT_EQ(screen.pixel(p), ToQRgb(colours[0])) << p.x() << "," << p.y();
    EXPECT_NE(shown(0, 0), ToQRgb(colours[0])) << "the picture must stand out from index 0";
}

TEST_F(DemoTest, OneClickDrawsTwentyFiveFramesAndTheLastStaysOnScreen) {
    CopyDemoPicture();
    CreateForm();
    RecordFrames();
    const auto expected = ExpectedFrames();
    Form1->Button1->Click();
    ASSERT_EQ(frames.size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_TRUE(frames[i] == expected[i]) << "frame " << i;

    // The 25th frame is at 24 steps: 6.283176, still below 2 pi.
    double angle = 0.0;
    // Summed step by step, since 24 separate additions may round differently from one
    // multiplication. One more step gives 6.544975, past 2 pi, which is why the turn has 25 frames
    // and not 26.
    for (int i = 0; i < 24; ++i) angle += RotationStep;
    EXPECT_NEAR(angle, 6.283176, 5e-7);
    EXPECT_LT(angle, 2 * M_PI);
    EXPECT_GE(angle + RotationStep, 2 * M_PI);

    const QImage screen = Screen();
    const auto colours = Form1->xmg->Bmps[0]->PaletteColors();
    // Steps of 7 and 5 sample 58 rows by 80 columns, enough to tell the last frame without reading
    // all 160000 pixels.
    for (int top = 0; top < 400; top += 7)
        for (int x = 0; x < 400; x += 5)
            ASSERT_EQ(screen.pixel(8 + x, 8 + top),
                      ToQRgb(colours[expected[24][(399 - top) * 400 + x]]))
                << x << "," << top;
}

TEST_F(DemoTest, ASecondClickRepeatsTheSameFrames) {
    CopyDemoPicture();
    CreateForm();
    RecordFrames();
    Form1->Button1->Click();
    Form1->Button1->Click();
    ASSERT_EQ(frames.size(), 50u);
    // Equal halves show that the angle starts from zero again at each click and nothing of the
    // first turn's last frame is left in the second.
    for (std::size_t i = 0; i < 25; ++i) EXPECT_TRUE(frames[i] == frames[25 + i]) << "frame " << i;
}

TEST_F(DemoTest, AClickDuringTheTurnRunsANestedTurnThenTheFirstGoesOn) {
    CopyDemoPicture();
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(Form1)));
    RecordFrames();
    const auto expected = ExpectedFrames();
    // Frame numbers run on through the nested turn, whose first frame is number 4, so the
    // condition holds once and the nested turn starts no third one.
    onFrame = [](int frame) {
        // A real click, handled in the message processing after frame 3. Tied to the button,
        // so that a test failing before it comes drops it with the form.
        if (frame == 3)
            QTimer::singleShot(0, WidgetOf(Form1->Button1),
                               [] { QTest::mouseClick(WidgetOf(Form1->Button1), Qt::LeftButton); });
    };
    QTest::mouseClick(WidgetOf(Form1->Button1), Qt::LeftButton);
    ASSERT_EQ(frames.size(), 50u);
    std::vector<int> order;
    // 4 + 25 + 21 = 50 frames: recorded frame 4 is the nested turn's frame 0, and recorded frame
    // 29 is frame 4 of the first turn, which kept its own angle meanwhile.
    for (int i = 0; i <= 3; ++i) order.push_back(i);
    for (int i = 0; i < 25; ++i) order.push_back(i);
    for (int i = 4; i < 25; ++i) order.push_back(i);
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_TRUE(frames[i] == expected[std::size_t(order[i])])
            << "frame " << i << " should be " << order[i];
}

TEST_F(DemoTest, ClosingDuringTheTurnLetsItFinishThenWinMainReturnsZero) {
    CopyDemoPicture();
    int result = -1;
    bool clicked = false;
    QObject scope; // a timer still pending when the test ends goes with it
    // WinMain blocks until the program ends, so the work is queued beforehand and runs from its
    // event loop, once the form is there.
    QTimer::singleShot(0, &scope, [&] {
        // The loop runs: start a turn, and close the window at its sixth frame.
        ASSERT_NE(Form1, nullptr);
        RecordFrames();
        onFrame = [](int frame) {
            if (frame == 5) Form1->Close();
        };
        // A failed ASSERT inside the lambda leaves just the lambda; this flag tells the test body
        // that the click was reached.
        clicked = true;
        Form1->Button1->Click();
    });
    result = WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frames.size(), 25u);
    EXPECT_TRUE(Application->Terminated());
    ASSERT_NE(Form1, nullptr) << "the form lives until the application object goes";
    EXPECT_EQ(Form1->xmg->BmpCount, 3);
}

} // namespace
