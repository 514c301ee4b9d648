// The showcase's view: pictures opened and refused, larger ones scaled down, the angle, the
// paced turn, the dither box, the palette, the readout and the keyboard.
#include "ShowcaseFixture.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

using namespace showcase_test;

namespace {

class ShowcaseView : public ShowcaseTest {};

TEST_F(ShowcaseView, OpenPictureTakesAGoodFileAndKeepsThePreviousPictureOnABadOne) {
    CreateForm();
    WritePicture("tall.bmp", 30, 200);
    {
        DialogDriver driver("tall.bmp");
        form->OpenButton->Click();
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "tall.bmp");
    // ceil(sqrt(30^2 + 200^2)) = 203: 208 wide, 204 high.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 208);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Height(), 204);
    const Pixels before = Turned();
    const std::string file = form->PictureFile();

    std::ofstream("broken.bmp") << "BM this is no bitmap at all";
    {
        DialogDriver driver("broken.bmp");
        form->OpenButton->Click();
    }
    const std::string broken = (fs::current_path() / "broken.bmp").string();
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open file " + broken +
                                               ": Bitmap image is not valid (unsupported info "
                                               "header size)"});
    EXPECT_EQ(form->PictureFile(), file);
    EXPECT_EQ(form->Caption(), "tall.bmp - TXImage3 Showcase");
    EXPECT_EQ(Turned(), before);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->Width(), 30);
}

// A bitmap of 8 bits, RLE-compressed, whose pixel data ends at once: all index 0, however
// large, in a file of a few bytes.
void WriteEmptyRle8(const std::string& name, std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> file;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(std::uint8_t(value >> (8 * i)));
    };
    const std::uint32_t offset = 14 + 40 + 1024;
    put('B' | 'M' << 8, 2), put(offset + 2, 4), put(0, 4), put(offset, 4);
    put(40, 4), put(std::uint32_t(width), 4), put(std::uint32_t(height), 4), put(1, 2), put(8, 2);
    put(1, 4), put(2, 4), put(2835, 4), put(2835, 4), put(256, 4), put(0, 4); // BI_RLE8
    for (int i = 0; i < 256; ++i) put(std::uint32_t(i * 0x010101), 4);
    put(0x0100, 2); // end of bitmap
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(ShowcaseView, APictureLargerThanTheViewIsShownSmoothlyScaledDownAndOneTooLargeIsRefused) {
    CreateForm();
    WritePicture("large.bmp", 500, 300);
    form->OpenPicture("large.bmp");
    // A working area of 584 x 584 turns on the processors' threads (those that woke in time),
    // and the readout says on how many.
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = form->LastCost().Threads;
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, processors);
    EXPECT_NE(form->CostLabel->Caption().find(", " + std::to_string(threads) +
                                              (threads > 1 ? " threads" : " thread")),
              std::string::npos)
        << form->CostLabel->Caption();
    // ceil(sqrt(500^2 + 300^2)) = 584, fitted to the view's shorter side, in its middle.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 584);
    const int side = std::min(xmg->Width(), xmg->Height());
    ASSERT_LT(side, 584) << "a view smaller than the working area";
    const TRect area = form->PictureArea();
    EXPECT_EQ(std::tie(area.Left, area.Top, area.Right, area.Bottom),
              std::make_tuple((xmg->Width() - side) / 2, (xmg->Height() - side) / 2,
                              (xmg->Width() - side) / 2 + side, (xmg->Height() - side) / 2 + side));
    form->AngleBar->SetPosition(45);
    const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
    const auto colours = turned->PaletteColors();
    const Pixels pixels = Turned();
    for (auto [fx, fy] : {std::pair{0.0, 0.0}, {0.5, 0.26}, {0.78, 0.65}, {1.0, 1.0}}) {
        const int ax = int(fx * (side - 1)), ay = int(fy * (side - 1));
        const int x = area.Left + ax, y = area.Top + ay;
        // The mean colour of the working-area pixels under view pixel (x, y): not one of them.
        const int x0 = ax * 584 / side, x1 = (ax + 1) * 584 / side;
        const int y0 = ay * 584 / side, y1 = (ay + 1) * 584 / side;
        double sum[3] = {0, 0, 0};
        for (int sy = y0; sy < y1; ++sy)
            for (int sx = x0; sx < x1; ++sx) {
                const TColor c = colours[pixels[std::size_t(583 - sy) * 584 + std::size_t(sx)]];
                sum[0] += GetRValue(c), sum[1] += GetGValue(c), sum[2] += GetBValue(c);
            }
        const double n = double(x1 - x0) * (y1 - y0);
        const QRgb shown = view.pixel(x, y);
        EXPECT_NEAR(qRed(shown), sum[0] / n, 1.0) << x << "," << y;
        EXPECT_NEAR(qGreen(shown), sum[1] / n, 1.0) << x << "," << y;
        EXPECT_NEAR(qBlue(shown), sum[2] / n, 1.0) << x << "," << y;
    }

    // 12000 x 12000 needs a working area of 16971 pixels across.
    WriteEmptyRle8("huge.bmp", 12000, 12000);
    try {
        form->OpenPicture("huge.bmp");
        ADD_FAILURE() << "no error raised";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message,
                  "Picture too large to turn: 12000 x 12000 pixels (at most 16384 pixels across)");
    }
    EXPECT_EQ(form->PictureFile(), "large.bmp");
    EXPECT_EQ(Turned(), pixels);
}

// The window grows: the view takes the room the column of controls leaves, at Fit (never
// enlarged), 100 % with exact pixels, or a zoom stepped by keys that reach the window whatever
// control has the focus; a view smaller than the working area scrolls with the wheel; a turn
// keeps the zoom. It is dragged too.
TEST_F(ShowcaseView, TheWindowGrowsAndTheViewZoomsAndScrolls) {
    CreateForm();
    QWidget* window = WidgetOf(form);
    ASSERT_TRUE(ShowAndActivate(window));
    EXPECT_EQ(window->minimumSize(), QSize(form->MinClientWidth(), form->MinClientHeight()));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    window->resize(1000, 700);
    ASSERT_TRUE(WaitFor([&] { return form->ClientWidth() == 1000; }));
    EXPECT_EQ(xmg->Width(), 1000 - 256);
    EXPECT_EQ(xmg->Height(), 700 - 40);
    EXPECT_EQ(xmg->DisplayBitmap()->Width(), xmg->Width());
    EXPECT_EQ(form->OpenButton->Left() + form->OpenButton->Width(), 1000 - 8);
    EXPECT_GE(form->ProgressBar->Top(), xmg->Top() + xmg->Height());
    // 368 x 364 in a larger view: at its own size.
    EXPECT_EQ(form->Zoom(), 0.0);
    EXPECT_EQ(form->Scale(), 1.0);
    EXPECT_EQ(form->ZoomLabel->Caption(), "Fit: 100 %");

    WritePicture("large.bmp", 500, 300); // a working area of 584 x 584
    form->OpenPicture("large.bmp");
    window->resize(700, 500);
    ASSERT_TRUE(WaitFor([&] { return form->ClientWidth() == 700; }));
    const double fit = std::min(xmg->Width(), xmg->Height()) / 584.0;
    EXPECT_DOUBLE_EQ(form->Scale(), fit);
    QWidget* focused = WidgetOf(form->TurnButton);
    focused->setFocus();
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(focused, k, modifiers);
    };
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        double Zoom;
    };
    const Step steps[] = {
        {Qt::Key_1, Qt::ControlModifier, 1.0},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.5},
        {Qt::Key_Equal, Qt::ControlModifier, 2.0},
        {Qt::Key_Minus, Qt::ControlModifier, 1.5},
        {Qt::Key_Minus, Qt::ControlModifier, 1.0},
        {Qt::Key_Minus, Qt::ControlModifier, 0.0}, // 2/3 would show less than Fit does
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, 1.0},
        {Qt::Key_0, Qt::ControlModifier, 0.0},
    };
    for (const Step& s : steps) {
        key(s.Key, s.Modifiers);
        EXPECT_EQ(form->Zoom(), s.Zoom) << "after " << QKeySequence(s.Key).toString().toStdString();
    }
    EXPECT_TRUE(focused->hasFocus());

    // At 100 %, the view's pixels are the working area's, its middle in the view's middle.
    form->ActualSizeButton->Click();
    form->AngleBar->SetPosition(30);
    EXPECT_EQ(form->Zoom(), 1.0) << "the turn keeps the zoom";
    const TRect whole = form->WorkingAreaInView();
    EXPECT_EQ(whole.Width(), 584);
    EXPECT_EQ(whole.Left, (xmg->Width() - 584) / 2);
    const TRect area = form->PictureArea();
    EXPECT_EQ(std::tie(area.Left, area.Top, area.Right, area.Bottom),
              std::make_tuple(0, 0, xmg->Width(), xmg->Height()));
    const auto colours = xmg->Bmps[TShowcaseForm::Turned]->PaletteColors();
    auto shownAt = [&](int x, int y) {
        const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return view.pixel(x, y);
    };
    auto pixelAt = [&](int x, int y) { // of the working area, from the top left
        const TColor c = colours[Turned()[std::size_t(583 - y) * 584 + std::size_t(x)]];
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    for (auto [x, y] : {std::pair{0, 0}, {xmg->Width() / 2, xmg->Height() / 3}})
        EXPECT_EQ(shownAt(x, y), pixelAt(x - whole.Left, y - whole.Top)) << x << "," << y;

    // The wheel scrolls by 48 pixels a notch, down and (with Shift) across, up to the edge.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(xmg->Left() + 10, xmg->Top() + 10);
        QWheelEvent turn(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                         modifiers, Qt::NoScrollPhase, false);
        // To the window, as a wheel turn over the view that the view leaves (the toolkit
        // passes on only the window system's own turns).
        QCoreApplication::sendEvent(window, &turn);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(form->WorkingAreaInView().Top, std::max(whole.Top - 48, xmg->Height() - 584));
    wheel(-1200, Qt::NoModifier);
    EXPECT_EQ(form->WorkingAreaInView().Top, xmg->Height() - 584) << "at the bottom edge";
    wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(form->WorkingAreaInView().Left, std::min(whole.Left + 48, 0));
    // The left button held on the view drags the picture along with the pointer, up to the
    // edge; the right button, or a press beside the view, does not.
    auto mouse = [&](QEvent::Type type, Qt::MouseButton button, QPoint at) {
        const QPointF local = QPointF(WidgetOf(xmg)->mapFrom(window, at));
        QMouseEvent event(type, local, WidgetOf(xmg)->mapToGlobal(local), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(WidgetOf(xmg), &event); // passed on to the window
    };
    auto drag = [&](Qt::MouseButton button, QPoint from, QPoint by) {
        mouse(QEvent::MouseButtonPress, button, from);
        mouse(QEvent::MouseMove, button, from + by / 2);
        mouse(QEvent::MouseMove, button, from + by);
        mouse(QEvent::MouseButtonRelease, button, from + by);
    };
    const QPoint middle(xmg->Left() + xmg->Width() / 2, xmg->Top() + xmg->Height() / 2);
    const TRect dragged = form->WorkingAreaInView();
    drag(Qt::LeftButton, middle, {-30, 20});
    ASSERT_GT(dragged.Left - 30, xmg->Width() - 584) << "room to drag";
    EXPECT_EQ(form->WorkingAreaInView().Left, dragged.Left - 30);
    EXPECT_EQ(form->WorkingAreaInView().Top, dragged.Top + 20);
    const TRect moved = form->WorkingAreaInView();
    mouse(QEvent::MouseMove, Qt::NoButton, middle + QPoint(-40, 0));
    drag(Qt::RightButton, middle, {-40, 40});
    drag(Qt::LeftButton, {xmg->Left() + xmg->Width() + 2, middle.y()}, {-40, 40});
    EXPECT_EQ(form->WorkingAreaInView().Left, moved.Left) << "not dragged";
    EXPECT_EQ(form->WorkingAreaInView().Top, moved.Top) << "not dragged";
    drag(Qt::LeftButton, middle, {-2000, 2000});
    EXPECT_EQ(form->WorkingAreaInView().Left, xmg->Width() - 584) << "at the right edge";
    EXPECT_EQ(form->WorkingAreaInView().Top, 0) << "at the top edge";
    // Ctrl and the wheel zoom; the working-area point under the pointer stays under it.
    const TRect before = form->WorkingAreaInView();
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom(), 1.5);
    const TRect after = form->WorkingAreaInView();
    EXPECT_NEAR((10 - after.Left) / 1.5, 10 - before.Left, 1.0);
    EXPECT_NEAR((10 - after.Top) / 1.5, 10 - before.Top, 1.0);

    key(Qt::Key_F11, Qt::NoModifier);
    EXPECT_TRUE(form->FullScreen());
    key(Qt::Key_F11, Qt::NoModifier);
    EXPECT_FALSE(form->FullScreen());
    {
        DialogDriver cancel(std::nullopt);
        key(Qt::Key_O);
        ASSERT_TRUE(cancel.seen()) << "Ctrl+O opens the Open dialog";
        EXPECT_EQ(cancel.seen()->title, "Open Picture");
    }
    {
        DialogDriver cancel(std::nullopt);
        key(Qt::Key_S);
        ASSERT_TRUE(cancel.seen()) << "Ctrl+S opens the Save dialog";
        EXPECT_EQ(cancel.seen()->title, "Save Picture");
    }
    key(Qt::Key_W);
    EXPECT_FALSE(window->isVisible()) << "Ctrl+W closes the window";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ShowcaseView, TheAngleTurnsThePictureAtOnceByProgramOrKeyboard) {
    CreateForm();
    form->AngleBar->SetPosition(30);
    EXPECT_EQ(Turned(), Expected(30 * Pi / 180));
    EXPECT_EQ(form->AngleLabel->Caption(), "&Angle: 30\u00B0");
    EXPECT_EQ(form->LastCost().Frames, 1);

    auto* slider = qobject_cast<QSlider*>(WidgetOf(form->AngleBar));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 30);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->AngleBar->Position(), 31);
    EXPECT_EQ(Turned(), Expected(31 * Pi / 180));
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(form->AngleBar->Position(), 180);
    EXPECT_EQ(Turned(), Expected(Pi));
}

TEST_F(ShowcaseView, TurnShowsTwentyFiveFramesFromTheAngleSetWithNothingElseAtHand) {
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    form->AngleBar->SetPosition(-45);
    const double start = -45 * Pi / 180;
    std::vector<Pixels> expected;
    for (int i = 0; i < 25; ++i) expected.push_back(Expected(start + i * 0.261799));

    // Every change of the view while turning; consecutive repeats are one frame.
    std::vector<Pixels> seen{Turned()};
    std::vector<std::string> labels{form->AngleLabel->Caption()};
    int enabledWhileTurning = 0;
    form->xmg->Canvas();
    auto repaint = xmg->Canvas()->OnChange;
    xmg->Canvas()->OnChange = [&] {
        if (Turned() != seen.back()) {
            seen.push_back(Turned());
            labels.push_back(form->AngleLabel->Caption());
        }
        enabledWhileTurning += form->OpenButton->Enabled() + form->PaletteButton->Enabled() +
                               form->TurnButton->Enabled() + form->AngleBar->Enabled() +
                               form->SaveButton->Enabled();
        if (repaint) repaint();
    };
    form->TurnButton->Click();
    xmg->Canvas()->OnChange = repaint;

    // Frame 0 is what was shown already, and frame 24 a full turn later is frame 0 again.
    ASSERT_EQ(seen.size(), 25u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "frame " << i;
    // The label follows the frames, in -180..180, and says the angle set again at the end.
    ASSERT_EQ(labels.size(), 25u);
    for (auto [frame, degrees] : {std::pair{0, -45}, {3, 0}, {15, 180}, {16, -165}, {24, -45}})
        EXPECT_EQ(labels[std::size_t(frame)], "&Angle: " + std::to_string(degrees) + "\u00B0")
            << "frame " << frame;
    EXPECT_EQ(form->AngleLabel->Caption(), "&Angle: -45\u00B0");
    EXPECT_EQ(enabledWhileTurning, 0);
    EXPECT_TRUE(form->TurnButton->Enabled());
    EXPECT_EQ(form->LastCost().Frames, 25);
    const TShowcaseForm::FrameCost& cost = form->LastCost();
    EXPECT_GT(cost.FastestRotateMicros, 0.0);
    EXPECT_LE(cost.FastestRotateMicros, cost.RotateMicros);
    EXPECT_LE(cost.FastestDrawMicros, cost.DrawMicros);
    EXPECT_NE(form->CostLabel->Caption().find("A frame, mean of 25"), std::string::npos)
        << form->CostLabel->Caption();
    EXPECT_TRUE(errors.empty());
}

// A file dropped while the picture turns is not opened between two frames: the turn reads the
// bitmaps an open would replace, and it goes on to its last frame on the picture it began with.
TEST_F(ShowcaseView, AFileDroppedDuringATurnIsNotOpened) {
    WritePicture("dropped.bmp", 40, 30);
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    Application->SetPacedPresentation(false);
    const std::vector<Pixels> expected{Expected(0.0), Expected(24 * 0.261799)};
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(fs::absolute("dropped.bmp")))});
    QWidget* window = WidgetOf(form);
    // Dragged over the window and let go there, as the window system hands a drop over.
    auto drop = [&] {
        const QPointF middle(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent release(middle, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    };
    int frames = 0, dropsSeen = 0;
    auto repaint = xmg->Canvas()->OnChange;
    xmg->Canvas()->OnChange = [&] {
        if (++frames == 2) {
            drop();
            ++dropsSeen;
        }
        if (repaint) repaint();
    };
    form->TurnButton->Click();
    xmg->Canvas()->OnChange = repaint;
    EXPECT_EQ(dropsSeen, 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->PictureFile(), "plim256b.bmp");
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->Width(), 256);
    EXPECT_EQ(form->LastCost().Frames, 25);
    EXPECT_EQ(Turned(), expected.back()) << "the last frame, of the picture the turn began with";

    // After the turn, the same drop opens the file.
    drop();
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "dropped.bmp");
}

TEST_F(ShowcaseView, ThePacedBoxSwitchesPacedPresentation) {
    CreateForm();
    EXPECT_TRUE(Application->PacedPresentation());
    QTest::mouseClick(WidgetOf(form->PacedBox), Qt::LeftButton);
    EXPECT_FALSE(form->PacedBox->Checked());
    EXPECT_FALSE(Application->PacedPresentation());
    form->PacedBox->SetChecked(true);
    EXPECT_TRUE(Application->PacedPresentation());
}

// The Dither box chooses how the picture is reduced to 8 bits, and a change reduces the picture
// as read again, at the angle set.
TEST_F(ShowcaseView, TheDitherBoxReducesThePictureAgainByItsMode) {
    WritePicture("colours.bmp", 120, 90); // more colours than 256
    SetProgramArguments({"showcase", "colours.bmp"});
    CreateForm();
    form->AngleBar->SetPosition(20);
    // The reductions as TBitmap makes them, from the file as read.
    auto reducedBy = [](TDitherMode mode) {
        TBitmap bitmap;
        bitmap.LoadFromFile("colours.bmp");
        bitmap.SetDitherMode(mode);
        bitmap.SetPixelFormat(pf8bit);
        return std::make_pair(RowsOf(&bitmap), bitmap.PaletteColors());
    };
    auto shown = [&] {
        TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
        return std::make_pair(RowsOf(picture), picture->PaletteColors());
    };
    // The reduction, but for the backdrop's index: a reduction leaves none free in 120 x 90
    // colours, so the least used index is merged into one other, and takes the background
    // colour.
    auto same = [&](const std::pair<Pixels, std::array<TColor, 256>>& shown,
                    const std::pair<Pixels, std::array<TColor, 256>>& reduced) {
        const int backdrop = form->BackdropIndex();
        EXPECT_GE(backdrop, 0);
        if (backdrop < 0) return false;
        std::set<int> mergedInto;
        for (std::size_t i = 0; i < shown.first.size(); ++i) {
            if (reduced.first[i] == backdrop)
                mergedInto.insert(shown.first[i]);
            else if (shown.first[i] != reduced.first[i])
                return false;
        }
        auto colours = reduced.second;
        colours[std::size_t(backdrop)] = RGB(0x30, 0x30, 0x30);
        return mergedInto.size() <= 1 && !mergedInto.contains(backdrop) && shown.second == colours;
    };
    EXPECT_TRUE(same(shown(), reducedBy(dmFloydSteinberg))) << "dithered at first";
    QTest::mouseClick(WidgetOf(form->DitherBox), Qt::LeftButton);
    ASSERT_FALSE(form->DitherBox->Checked());
    EXPECT_TRUE(same(shown(), reducedBy(dmNearest))) << "the nearest colours";
    EXPECT_EQ(Turned(), Expected(20 * Pi / 180)) << "turned again from the new picture";
    form->DitherBox->SetChecked(true);
    EXPECT_TRUE(same(shown(), reducedBy(dmFloydSteinberg)));
    EXPECT_EQ(Turned(), Expected(20 * Pi / 180));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ShowcaseView, ChoosePaletteRecoloursAndACancelChangesNothing) {
    CreateForm();
    form->AngleBar->SetPosition(10);
    const Pixels indexes = Turned();
    const auto colours = xmg->Bmps[TShowcaseForm::Turned]->PaletteColors();
    {
        DialogDriver cancel(std::nullopt);
        form->PaletteButton->Click();
    }
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->PaletteColors(), colours);
    EXPECT_EQ(xmg->PalFile, "");
    {
        DialogDriver driver("color1.pal");
        form->PaletteButton->Click();
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(fs::path(xmg->PalFile).filename(), "color1.pal");
    std::ifstream file("color1.pal", std::ios::binary);
    std::vector<char> bytes(1024);
    file.read(bytes.data(), 1024);
    for (int index : {TShowcaseForm::Picture, TShowcaseForm::Source, TShowcaseForm::Turned}) {
        const auto now = xmg->Bmps[index]->PaletteColors();
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(now[std::size_t(i)],
                      i == form->BackdropIndex()
                          ? RGB(0x30, 0x30, 0x30) // the backdrop keeps the background colour
                          : RGB(std::uint8_t(bytes[4 * i]), std::uint8_t(bytes[4 * i + 1]),
                                std::uint8_t(bytes[4 * i + 2])))
                << "bitmap " << index << ", colour " << i;
    }
    EXPECT_EQ(Turned(), indexes) << "the indexes stay";
    // The row tables follow the new pixel memory: turning still works.
    form->AngleBar->SetPosition(20);
    EXPECT_EQ(Turned(), Expected(20 * Pi / 180));

    const auto recoloured = xmg->Bmps[TShowcaseForm::Turned]->PaletteColors();
    const std::string chosen = xmg->PalFile;
    {
        DialogDriver cancel(std::nullopt);
        form->PaletteButton->Click();
    }
    EXPECT_EQ(xmg->PalFile, chosen);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->PaletteColors(), recoloured);
}

// The readout's lines fit its labels with the largest numbers: a picture of 16384 x 16384 and
// frames of a tenth of a second.
TEST_F(ShowcaseView, TheReadoutFitsLargeNumbers) {
    CreateForm();
    TShowcaseForm::FrameCost cost;
    cost.RotateMicros = 123456, cost.FastestRotateMicros = 99999;
    cost.DrawMicros = 23456, cost.FastestDrawMicros = 19999;
    cost.Frames = 25, cost.Threads = 64;
    struct Case {
        TLabel* Label;
        std::string Text;
    };
    const Case cases[] = {
        {form->PictureLabel,
         TShowcaseForm::PictureFacts("holiday-2026.jpeg", 16384, 16384, 23176, 23172) +
             "\ntruncated: 62 % of the rows\nframe 1 of 120"},
        {form->CostLabel, TShowcaseForm::CostText(cost, "avx2-gather")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        c.Label->SetCaption(c.Text);
        auto* label = qobject_cast<QLabel*>(WidgetOf(c.Label));
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split('\n');
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
        EXPECT_LE(lines.size() * metrics.lineSpacing(), label->height());
    }
}

TEST_F(ShowcaseView, EveryButtonHasItsOwnAcceleratorAndTheAngleLabelFocusesTheBar) {
    CreateForm();
    std::set<char> keys;
    for (TControl* c :
         {static_cast<TControl*>(form->OpenButton), static_cast<TControl*>(form->SaveButton),
          static_cast<TControl*>(form->PaletteButton), static_cast<TControl*>(form->AngleLabel),
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->PacedBox),
          static_cast<TControl*>(form->TextBox)}) {
        const std::string& caption = c->Caption();
        const std::size_t mark = caption.find('&');
        ASSERT_NE(mark, std::string::npos) << c->Name();
        EXPECT_TRUE(keys.insert(char(std::tolower(caption[mark + 1]))).second) << c->Name();
    }
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    QTest::keyClick(WidgetOf(form), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return form->AngleBar->Focused(); }));
    // A check box's accelerator clicks it as the mouse would, after showing it pressed.
    ASSERT_FALSE(form->TextBox->Checked()) << "the caption is off at first";
    QTest::keyClick(WidgetOf(form), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return form->TextBox->Checked(); }));
}

} // namespace
