// The Qt widgets of controls: buttons and their three ways of being clicked, the tab chain,
// image controls painting their display bitmap.
#include "GraphicsTestSupport.h"
#include "SampleForm.h"
#include "StandardControlClasses.h"
#include "WindowTestSupport.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/qt/QtWidgetSet.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <climits>
#include <cstdint>

using namespace ximage3;

namespace {

using QtControlsTest = WindowTest;

// Every control the library registers is made on the Qt widget set, as a widget that goes
// with it, placed in its parent's widget.
TEST_F(QtControlsTest, EveryRegisteredControlHasItsPieceInQt) {
    auto* form = new TForm(Application);
    form->SetClientWidth(200);
    form->SetClientHeight(100);
    for (const TComponentClass& c : StandardControlClasses()) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TComponent> made;
        ASSERT_NO_THROW(made.reset(c.Create(form)));
        auto* control = dynamic_cast<TControl*>(made.get());
        ASSERT_NE(control, nullptr);
        control->SetParent(form);
        const QPointer<QWidget> widget = WidgetOf(control);
        ASSERT_FALSE(widget.isNull());
        EXPECT_EQ(widget->parentWidget(), WidgetOf(form));
        made.reset();
        EXPECT_TRUE(widget.isNull()) << "the widget outlived its control";
    }
}

TEST_F(QtControlsTest, AButtonIsClickedByMouseSpaceAndItsAccelerator) {
    struct Case {
        const char* How;
        std::function<void(TSampleForm&)> Click;
    };
    const Case cases[] = {
        {"mouse", [](TSampleForm& f) { QTest::mouseClick(WidgetOf(f.Button1), Qt::LeftButton); }},
        {"Space on the focused button",
         [](TSampleForm& f) {
             f.Button1->SetFocus();
             ASSERT_TRUE(f.Button1->Focused());
             QTest::keyClick(WidgetOf(f.Button1), Qt::Key_Space);
         }},
        {"Alt+G for &Go",
         [](TSampleForm& f) { QTest::keyClick(WidgetOf(&f), Qt::Key_G, Qt::AltModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        TSampleForm* form = nullptr;
        Application->CreateForm(form);
        ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
        c.Click(*form);
        // The accelerator clicks with a short animation.
        EXPECT_TRUE(WaitFor([&] { return !form->ClickSenders.empty(); }));
        EXPECT_EQ(form->ClickSenders, std::vector<TObject*>{form->Button1});
        delete form;
    }
}

TEST_F(QtControlsTest, AnExceptionLeavingOnClickIsHandledAndTheProgramGoesOn) {
    Application->CreateForm(SampleForm);
    std::vector<std::string> handled;
    std::vector<TObject*> senders;
    Application->OnException = [&](TObject* sender, const Exception& e) {
        handled.push_back(e.Message);
        senders.push_back(sender);
    };
    int clicks = 0;
    SampleForm->OnButton1Click = [&] {
        if (++clicks == 1) throw EInvalidGraphicOperation("Scan line index out of range");
    };
    QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton);
    QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(handled, std::vector<std::string>{"Scan line index out of range"});
    EXPECT_EQ(senders, std::vector<TObject*>{SampleForm->Button1});
}

TEST_F(QtControlsTest, TabOrderDecidesWhereTabGoes) {
    auto* form = new TForm(Application); // built by hand, without a resource
    form->SetBounds(0, 0, 200, 100);
    auto* first = new TButton(form);
    auto* second = new TButton(form);
    first->SetParent(form);
    second->SetParent(form);
    first->SetBounds(0, 0, 50, 20);
    second->SetBounds(60, 0, 50, 20);
    first->SetTabOrder(1);
    second->SetTabOrder(0);
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    second->SetFocus();
    QTest::keyClick(WidgetOf(second), Qt::Key_Tab);
    EXPECT_TRUE(first->Focused());
    delete form;
}

TEST_F(QtControlsTest, ADrawOnTheCanvasRepaintsTheControlAtTheNextPaint) {
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    image->SetBounds(8, 8, 20, 10);
    ASSERT_TRUE(ShowAndActivate(WidgetOf(SampleForm)));
    Application->ProcessMessages();
    PaintCounter counter(WidgetOf(image));

    TCanvas* canvas = image->Canvas();
    canvas->Brush()->SetColor(clBlue);
    canvas->FillRect({0, 0, 20, 10});
    canvas->SetPixel(2, 1, clRed); // near the top left as displayed
    EXPECT_EQ(counter.paints, 0);  // not before the next paint
    Application->ProcessMessages();
    EXPECT_GE(counter.paints, 1);

    // Painted unscaled at the top left, the right way up.
    QImage shown = WidgetOf(image)->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(20, 10));
    EXPECT_EQ(shown.pixelColor(2, 1), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(2, 8), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(19, 9), QColor(0, 0, 255));
}

TEST_F(QtControlsTest, TheDisplayBitmapShowsWhereTheControlIsLargerThanIt) {
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    image->SetBounds(8, 8, 4, 4);
    TCanvas* canvas = image->Canvas();
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect({0, 0, 4, 4});
    image->SetBounds(8, 8, 10, 10);
    SampleForm->SetColor(clWhite);
    ASSERT_TRUE(ShowAndActivate(WidgetOf(SampleForm)));
    Application->ProcessMessages();
    QImage shown = WidgetOf(SampleForm)->grab().toImage();
    EXPECT_EQ(shown.pixelColor(8 + 3, 8 + 3), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(8 + 5, 8 + 5), QColor(255, 255, 255)); // unscaled
}

// What the sample form's window shows, read back from its backing store as the screen gets it
// (a grab of a widget renders it afresh instead).
QImage WindowAsShown() {
    return QGuiApplication::primaryScreen()
        ->grabWindow(WidgetOf(SampleForm)->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the window itself shows: the display bitmap the right way up at the control's
// place, the window's colour where the control is larger than its bitmap, and the next picture
// after the next draw.
TEST_F(QtControlsTest, TheWindowShowsTheDisplayBitmapAfterEachDraw) {
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    image->SetBounds(8, 6, 20, 10);
    TCanvas* canvas = image->Canvas();
    image->SetBounds(8, 6, 24, 13); // larger than the bitmap, which stays 20 x 10
    SampleForm->SetColor(clWhite);
    ASSERT_TRUE(ShowAndActivate(WidgetOf(SampleForm)));
    struct Frame {
        TColor fill, dot;
    };
    for (const Frame& f : {Frame{clBlue, clRed}, Frame{clLime, RGB(255, 255, 0)}}) {
        canvas->Brush()->SetColor(f.fill);
        canvas->FillRect({0, 0, 20, 10});
        canvas->SetPixel(3, 1, f.dot);  // near the top left as displayed
        canvas->SetPixel(19, 9, f.dot); // bottom right corner
        Application->ProcessMessages();
        const QImage window = WindowAsShown();
        const QColor fill(GetRValue(f.fill), GetGValue(f.fill), GetBValue(f.fill));
        const QColor dot(GetRValue(f.dot), GetGValue(f.dot), GetBValue(f.dot));
        EXPECT_EQ(window.pixelColor(8 + 3, 6 + 1), dot);
        EXPECT_EQ(window.pixelColor(8 + 19, 6 + 9), dot);
        EXPECT_EQ(window.pixelColor(8 + 3, 6 + 8), fill);
        EXPECT_EQ(window.pixelColor(8 + 0, 6 + 0), fill);
        EXPECT_EQ(window.pixelColor(8 + 22, 6 + 4), QColor(255, 255, 255)); // right of the bitmap
        EXPECT_EQ(window.pixelColor(8 + 4, 6 + 11), QColor(255, 255, 255)); // below it
        EXPECT_EQ(window.pixelColor(7, 6), QColor(255, 255, 255));          // left of the control
    }
}

// An 8-bit picture drawn over the whole control, as the demo draws each frame: the widget
// expands it into the window itself, and a grab or a later draw over a part finds it in the
// display bitmap.
TEST_F(QtControlsTest, TheWindowShowsAnIndexedPictureDrawnOverTheWholeControl) {
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    image->SetBounds(8, 6, 20, 10);
    TCanvas* canvas = image->Canvas();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(SampleForm)));
    auto colourOf = [](int index) {
        return RGB(std::uint8_t(index * 5), std::uint8_t(255 - index), std::uint8_t(index ^ 0x5A));
    };
    TBitmap picture;
    picture.SetPixelFormat(pf8bit);
    picture.SetPalette(MakeTestPalette(colourOf));
    picture.SetSize(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            static_cast<std::uint8_t*>(picture.ScanLine(y))[x] = std::uint8_t(20 * y + x);
    auto qColourAt = [&](int x, int y) {
        const TColor c = colourOf(20 * y + x);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };

    canvas->Draw(0, 0, &picture);
    Application->ProcessMessages();
    const QImage shown = WindowAsShown();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(shown.pixelColor(8 + x, 6 + y), qColourAt(x, y)) << x << ", " << y;
    EXPECT_EQ(WidgetOf(image)->grab().toImage().pixelColor(19, 9), qColourAt(19, 9));

    canvas->Brush()->SetColor(clRed);
    canvas->FillRect({0, 0, 5, 5});
    Application->ProcessMessages();
    const QImage after = WindowAsShown();
    EXPECT_EQ(after.pixelColor(8 + 4, 6 + 4), QColor(255, 0, 0));
    EXPECT_EQ(after.pixelColor(8 + 5, 6 + 4), qColourAt(5, 4));
    EXPECT_EQ(after.pixelColor(8 + 19, 6 + 9), qColourAt(19, 9));
}

// A font record's height may be any 32-bit value (a form can give one): the Qt font takes a pixel
// size from it without overflow, the character height as it stands, and at least a pixel.
TEST_F(QtControlsTest, FontHeightsOfEveryRangeGiveAPixelSize) {
    struct Case {
        std::int32_t height;
        int least, most; // the pixel size expected
    } cases[] = {
        {-13, 13, 13},
        {0, 13, 13}, // the default
        {-1, 1, 1},
        {20, 1, 20}, // a cell height: the character height fits in it
        {INT32_MIN, INT_MAX, INT_MAX},
        {-INT32_MAX, INT32_MAX, INT32_MAX},
        {1416178518, 1, INT_MAX},
        {INT32_MAX, 1, INT_MAX},
    };
    for (const Case& c : cases) {
        LOGFONT lf{};
        lf.lfHeight = c.height;
        const int size = ToQFont(lf, true).pixelSize();
        EXPECT_GE(size, c.least) << c.height;
        EXPECT_LE(size, c.most) << c.height;
    }
}

TEST_F(QtControlsTest, DeletingAControlRemovesItsWidget) {
    Application->CreateForm(SampleForm);
    QPointer<QWidget> picture = WidgetOf(SampleForm->Picture);
    SampleForm->Picture->Canvas();
    delete SampleForm->Picture;
    EXPECT_TRUE(picture.isNull());
    EXPECT_EQ(SampleForm->FindComponent("Picture"), nullptr);
    EXPECT_EQ(SampleForm->ControlCount(), 2);
}

} // namespace
