// The showcase driven offscreen as a user would: the picture at start-up or from the command
// line or dropped on the window, Open Picture with a good and a bad file of the registered
// formats, the progress and the busy time of a load, the dither box, the angle, the paced turn,
// Save Picture by extension and by file type and its failures, the palette, the keyboard, the
// readout's room, --help and --version.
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

using namespace ximage3;

namespace fs = std::filesystem;

namespace {

constexpr double Pi = 3.14159265358979323846;

using Pixels = std::vector<std::uint8_t>;

// The rows of an 8-bit bitmap, bottom first, without their padding.
Pixels RowsOf(TBitmap* bitmap, std::uint8_t** rows = nullptr) {
    // Row r of the result starts at index r * Width, so callers reach pixel (x, r) as pixels[r *
    // Width + x]. An image row counted from the top therefore has to be flipped first: the top row
    // is the last one here.
    Pixels pixels;
    const std::uint8_t* bottom = bitmap->PixelMemory();
    for (int r = 0; r < bitmap->Height(); ++r) {
        // Without a row table the rows are taken to lie Stride bytes apart from PixelMemory
        // upwards. With one, its pointers are used as given, so it must hold at least Height of
        // them, bottom row first. Just Width bytes of a row are copied, which keeps the padding
        // out of comparisons. The size_t cast makes the product wider than int.
        const std::uint8_t* row = rows ? rows[r] : bottom + std::size_t(r) * bitmap->Stride();
        pixels.insert(pixels.end(), row, row + bitmap->Width());
    }
    return pixels;
}

// Each test works in a scratch folder of its own with copies of the demo's bitmap and palette.
// Creating the form is left to the test, because the form reads the program arguments and looks
// for its picture while it is made: a test that needs another argument or no bitmap arranges that
// first and then calls CreateForm.
class ShowcaseTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The folder has to exist before the copies, whose targets are bare names in the current
        // folder. The tests rely on the same thing when they write and open files by bare name.
        scratch_.emplace("showcase-test");
        for (const char* asset : {"plim256b.bmp", "color1.pal"})
            fs::copy_file(fs::path(DEMO_ASSET_DIR) / asset, asset);
        // The program's name alone means no picture was asked for, so the form falls back to
        // plim256b.bmp.
        SetProgramArguments({"showcase"});
    }
    void TearDown() override {
        scratch_.reset();
        WindowTest::TearDown();
        // ShowcaseForm is a global and outlives the fixture. Cleared here, it cannot let the null
        // check in a later CreateForm pass on an old pointer, nor disturb the test that expects no
        // window at all.
        ShowcaseForm = nullptr;
        SetProgramArguments({});
    }

    // The handler goes in before the form is created, so that an error raised while the form opens
    // its first picture is recorded too. A test may call this a second time after deleting the
    // form; form and xmg then point to the new one.
    void CreateForm() {
        Application->OnException = [this](TObject*, const Exception& e) {
            errors.push_back(e.Message);
        };
        Application->CreateForm(ShowcaseForm);
        ASSERT_NE(ShowcaseForm, nullptr);
        form = ShowcaseForm;
        xmg = form->xmg;
    }

    // What RotateBmp gives from the source at `degrees`, onto the turned bitmap's corners.
    Pixels Expected(double radians) const {
        // The angle is in radians, so callers convert: 30 degrees come in as 30 * Pi / 180. The
        // result is packed and bottom first like that of Turned(), and the two can be compared
        // byte for byte.
        TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
        const int w = turned->Width(), h = turned->Height();
        // The source is copied out through its row table into w * h bytes. This needs Source and
        // Turned to be of one size, since the row pointers below step through the copy by the
        // width of Turned.
        Pixels source =
            RowsOf(xmg->Bmps[TShowcaseForm::Source], xmg->RowTables[TShowcaseForm::Source]);
        // Index 0 is what surrounds the picture in the source as well, so a pixel left unwritten
        // reads as background.
        Pixels out(source.size(), 0);
        std::vector<std::uint8_t*> src(static_cast<std::size_t>(h)),
            dst(static_cast<std::size_t>(h));
        // Both tables point into the packed copies, so a row begins w bytes after the one before:
        // with a width of 368, row 2 starts at byte 736. Row 0 is the bottom row in both, the
        // order RowsOf delivers.
        for (int r = 0; r < h; ++r)
            src[std::size_t(r)] = source.data() + std::size_t(r) * w,
            dst[std::size_t(r)] = out.data() + std::size_t(r) * w;
        // The height comes before the width in this call.
        RotateBmp(src.data(), dst.data(), h, w, radians);
        return out;
    }
    Pixels Turned() const {
        return RowsOf(xmg->Bmps[TShowcaseForm::Turned], xmg->RowTables[TShowcaseForm::Turned]);
    }

    // A 24-bit picture of the given size whose colours vary with the position.
    static void WritePicture(const std::string& name, int width, int height) {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(width, height);
        // The first byte of a pixel rises with x and stays below 255: at width 100 the last column
        // gets 99 * 255 / 100 = 252. The second is y * 4 cut to a byte, so it starts again at 0 in
        // row 64. The third cycles through 0, 100 and 200. A picture of moderate size thus has far
        // more than 256 colours, which forces a real reduction to 8 bits.
        for (int y = 0; y < height; ++y) {
            auto* row = static_cast<std::uint8_t*>(picture.ScanLine(y));
            for (int x = 0; x < width; ++x)
                row[3 * x] = std::uint8_t(x * 255 / width), row[3 * x + 1] = std::uint8_t(y * 4),
                        row[3 * x + 2] = std::uint8_t((x + y) % 3 * 100);
        }
        picture.SaveToFile(name);
    }

    // Messages that reached Application->OnException, in order. The list is not emptied within a
    // test, so a test that provokes one failure can expect exactly one entry. An exception thrown
    // by a method the test calls directly, such as OpenPicture, goes to the test itself and not
    // here.
    std::vector<std::string> errors;
    TShowcaseForm* form = nullptr;
    TXImage3* xmg = nullptr;

private:
    // Optional, so that the folder can be made after the base class has set up and given up before
    // the base class tears down.
    std::optional<ScratchFolder> scratch_;
};

TEST_F(ShowcaseTest, StartsWithTheDemoPictureInTheMiddleOfAWorkingAreaAsLargeAsItsDiagonal) {
    CreateForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Caption(), "plim256b.bmp - TXImage3 Showcase");
    // Three bitmaps are involved: Picture is the file reduced to 8 bits, Source is that picture
    // centred in the working area, and Turned is Source rotated by the angle set, which is what
    // the view shows.
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    EXPECT_EQ(picture->PixelFormat(), pf8bit);
    ASSERT_EQ(picture->Width(), 256);
    // The diagonal of 256 x 256 is 362.04: 363, rounded as ResizeBmp rounds.
    for (int index : {TShowcaseForm::Turned, TShowcaseForm::Source}) {
        // The width goes up to the next multiple of 8, from 363 to 368, while the height becomes
        // 364. This is why the working area is not square although the picture is.
        EXPECT_EQ(xmg->Bmps[index]->Width(), 368);
        EXPECT_EQ(xmg->Bmps[index]->Height(), 364);
        EXPECT_EQ(xmg->Bmps[index]->PaletteColors(), picture->PaletteColors());
    }
    // The source: the picture at (56, 54) from the top left, index 0 around it.
    const Pixels source =
        RowsOf(xmg->Bmps[TShowcaseForm::Source], xmg->RowTables[TShowcaseForm::Source]);
    const Pixels read = RowsOf(picture);
    for (int top = 0; top < 364; ++top)
        for (int x = 0; x < 368; ++x) {
            // The margins are half of what is left over: (368 - 256) / 2 = 56 at the sides and
            // (364 - 256) / 2 = 54 above, so the picture ends before column 312 and row 310.
            const bool inside = top >= 54 && top < 310 && x >= 56 && x < 312;
            // The loop counts rows from the top but the pixels are stored bottom first, so both
            // indexes are flipped. At top = 54, the picture's first row, this reads row 255 of the
            // picture and compares it with row 309 of the source.
            const int expected = inside ? read[std::size_t(255 - (top - 54)) * 256 + (x - 56)] : 0;
            ASSERT_EQ(source[std::size_t(363 - top) * 368 + x], expected) << x << "," << top;
        }
    EXPECT_EQ(Turned(), Expected(0.0));
    EXPECT_EQ(form->PictureFile(), "plim256b.bmp");
    EXPECT_EQ(form->PictureLabel->Caption(),
              "plim256b.bmp\n256 \u00D7 256 pixels\nWorking area 368 \u00D7 364");
    // 368 x 364 turns on this thread alone.
    const std::string path = RotateBmpPathName(RotateBmpPathHere());
    // The name of the path is asked for at run time, so the check does not depend on which path
    // this machine takes.
    EXPECT_NE(form->CostLabel->Caption().find("Path: " + path + ", 1 thread"), std::string::npos)
        << form->CostLabel->Caption();
    EXPECT_EQ(form->LastCost().Threads, 1);
    for (TControl* c :
         {static_cast<TControl*>(form->OpenButton), static_cast<TControl*>(form->SaveButton),
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->AngleBar),
          static_cast<TControl*>(form->DitherBox)})
        EXPECT_TRUE(c->Enabled()) << c->Name();
    EXPECT_TRUE(form->DitherBox->Checked());
    EXPECT_FALSE(form->ProgressBar->Visible()) << "only while busy";
    EXPECT_TRUE(form->AllowDropFiles());
}

TEST_F(ShowcaseTest, OpensThePictureNamedOnTheCommandLineOrSaysWhyNot) {
    // The file must be on disk before the form is made, because the form opens the argument during
    // its creation. The space in the name shows that the argument is taken whole.
    WritePicture("wide one.bmp", 100, 50);
    SetProgramArguments({"showcase", "wide one.bmp"});
    CreateForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->PictureFile(), "wide one.bmp");
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->PixelFormat(), pf8bit) << "converted from 24 bits";
    // ceil(sqrt(100^2 + 50^2)) = 112.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 112);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Height(), 112);
    // After the delete, form and xmg point to nothing usable until CreateForm sets them again. The
    // global is cleared so that the null check there speaks of the new form.
    delete ShowcaseForm;
    ShowcaseForm = nullptr;

    SetProgramArguments({"showcase", "missing.bmp"});
    CreateForm();
    EXPECT_EQ(errors,
              std::vector<std::string>{"Cannot open file missing.bmp: No such file or directory"});
    EXPECT_EQ(form->PictureFile(), "plim256b.bmp") << "the demo's picture instead";
    EXPECT_TRUE(form->TurnButton->Enabled());
}

// Started without a file and without the demo's picture, it says in the view what to do, and
// asks nothing: the user did not ask for the demo's picture.
TEST_F(ShowcaseTest, WithoutAnyPictureTheViewSaysOpenAPictureAndOnlyOpenPictureIsAtHand) {
    // Removed before the form exists, since the form looks for it just once here, while being
    // created.
    fs::remove("plim256b.bmp");
    CreateForm();
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list. The same holds for the other checks of this form below.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->Caption(), "TXImage3 Showcase");
    EXPECT_EQ(form->PictureLabel->Caption(), "No picture");
    EXPECT_TRUE(form->OpenButton->Enabled());
    for (TControl* c :
         {static_cast<TControl*>(form->SaveButton), static_cast<TControl*>(form->PaletteButton),
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->AngleBar),
          static_cast<TControl*>(form->DitherBox)})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    // The backdrop all over, but for the words in the middle, in white.
    const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pixels that differ from the backdrop are sorted into two counts. White ones in the middle
    // count as letters. Others in the middle, such as the blended edges of letters, add 1 to
    // other, but a pixel outside the middle adds 1000, so a single one breaks the limit of 1000
    // below.
    int white = 0, other = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb p = view.pixel(x, y);
            if (p == qRgb(0x30, 0x30, 0x30)) continue;
            // 192 is the centre of the 384 x 384 view. The band reaches 79 pixels to either side
            // of it and 15 above and below.
            const bool middle = std::abs(x - 192) < 80 && std::abs(y - 192) < 16;
            (p == qRgb(255, 255, 255) && middle ? white : other) += middle ? 1 : 1000;
        }
    EXPECT_GT(white, 20) << "no words in the middle";
    EXPECT_LT(other, 1000) << "ink outside the middle";

    fs::copy_file(fs::path(DEMO_ASSET_DIR) / "plim256b.bmp", "again.bmp");
    // The driver must be in place before the click, because the dialog is opened and answered
    // while Click runs. What it saw can be examined as soon as Click returns.
    DialogDriver driver("again.bmp");
    form->OpenButton->Click();
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.seen()->title, "Open Picture");
    QStringList types; // as the dialog lists them, without their patterns
    // Keeps what stands before the first " (", so "Bitmaps (*.bmp)" would become "Bitmaps".
    for (const QString& filter : driver.seen()->filters) types << filter.section(" (", 0, 0);
    EXPECT_EQ(types, (QStringList{"All pictures", "Bitmaps", "PNG images", "GIF images",
                                  "JPEG images", "WebP images", "All files"}))
        << "the registered formats, all pictures first";
    // Only the last part is compared: a picture chosen in the dialog is known by its full path,
    // one named on the command line by the name as typed.
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "again.bmp");
    EXPECT_EQ(form->Caption(), "again.bmp - TXImage3 Showcase");
    EXPECT_TRUE(form->TurnButton->Enabled());
    EXPECT_TRUE(form->DitherBox->Enabled());
    EXPECT_EQ(Turned(), Expected(0.0));
}

TEST_F(ShowcaseTest, OpenPictureTakesAGoodFileAndKeepsThePreviousPictureOnABadOne) {
    CreateForm();
    WritePicture("tall.bmp", 30, 200);
    {
        // Each driver has a block of its own, so it is gone before the next dialog gets another
        // one.
        DialogDriver driver("tall.bmp");
        form->OpenButton->Click();
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "tall.bmp");
    // ceil(sqrt(30^2 + 200^2)) = 203: 208 wide, 204 high.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 208);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Height(), 204);
    // The turned pixels and the file name are kept from before the failure, to prove afterwards
    // that the bad file replaced neither of them.
    const Pixels before = Turned();
    const std::string file = form->PictureFile();

    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened. It begins with a bitmap's signature, "BM", and gets as far as the info header:
    // bytes 14 to 17, where that header's size belongs, hold the letters "bitm", which is no size
    // a bitmap can have.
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
        // Writes the lowest byte first, the byte order of bitmap files. For example, 'B' | 'M' <<
        // 8 in two bytes comes out as the letters B and M in that order.
        for (int i = 0; i < bytes; ++i) file.push_back(std::uint8_t(value >> (8 * i)));
    };
    // The pixel data follows the file header of 14 bytes, the info header of 40 and the palette of
    // 256 * 4 bytes, so it starts at byte 1078. Two bytes of data follow, hence the file size of
    // offset + 2 = 1080 in the header.
    const std::uint32_t offset = 14 + 40 + 1024;
    put('B' | 'M' << 8, 2), put(offset + 2, 4), put(0, 4), put(offset, 4);
    // The info header: its own size, the width and height, one plane and 8 bits a pixel. The next
    // line goes on with the compression, the 2 bytes of pixel data, the resolution and the 256
    // palette entries.
    put(40, 4), put(std::uint32_t(width), 4), put(std::uint32_t(height), 4), put(1, 2), put(8, 2);
    put(1, 4), put(2, 4), put(2835, 4), put(2835, 4), put(256, 4), put(0, 4); // BI_RLE8
    // A grey ramp: the factor repeats i in blue, green and red and leaves the fourth byte 0, so
    // entry 255 is written as FF FF FF 00.
    for (int i = 0; i < 256; ++i) put(std::uint32_t(i * 0x010101), 4);
    // Comes out as the bytes 00 01. In RLE8 the 00 is an escape and the 01 after it ends the
    // bitmap, so the decoder gets no pixel at all.
    put(0x0100, 2); // end of bitmap
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(ShowcaseTest, APictureLargerThanTheViewIsShownScaledDownAndOneTooLargeIsRefused) {
    CreateForm();
    WritePicture("large.bmp", 500, 300);
    // Called directly and not through the button, so an error would reach the test as an
    // exception.
    form->OpenPicture("large.bmp");
    // A working area of 584 x 584 turns on the processors' threads (those that woke in time),
    // and the readout says on how many.
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // How many threads took part varies from run to run, so the count has only bounds.
    // hardware_concurrency may return 0 when it does not know, which is why the upper bound is at
    // least 1.
    const int threads = form->LastCost().Threads;
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, processors);
    EXPECT_NE(form->CostLabel->Caption().find(", " + std::to_string(threads) +
                                              (threads > 1 ? " threads" : " thread")),
              std::string::npos)
        << form->CostLabel->Caption();
    // ceil(sqrt(500^2 + 300^2)) = 584, shown at 384 / 584 in the 384 x 384 view.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 584);
    const TRect area = form->PictureArea();
    EXPECT_EQ(std::tie(area.Left, area.Top, area.Right, area.Bottom),
              std::make_tuple(0, 0, 384, 384));
    form->AngleBar->SetPosition(45);
    // In this format pixel() gives an opaque colour, which can be compared with what qRgb makes.
    const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
    const auto colours = turned->PaletteColors();
    const Pixels pixels = Turned();
    // The centre of view pixel x lies at x + 0.5, and doubling both sides keeps the scaling in
    // integers. For x = 192 that is 385 * 584 / 768 = 292, and for x = 383 it is 767 * 584 / 768 =
    // 583, the last column, so the index stays inside the bitmap at both ends.
    for (auto [x, y] : {std::pair{0, 0}, {192, 100}, {300, 250}, {383, 383}}) {
        // The pixel under the centre of view pixel (x, y), as StretchDraw takes it.
        const int sx = (2 * x + 1) * 584 / (2 * 384), sy = (2 * y + 1) * 584 / (2 * 384);
        // sy counts from the top and the pixels are stored bottom first, so the row is 583 - sy.
        // The index found there is looked up in the palette to get the colour the view should
        // show.
        const TColor c = colours[pixels[std::size_t(583 - sy) * 584 + std::size_t(sx)]];
        EXPECT_EQ(view.pixel(x, y), qRgb(GetRValue(c), GetGValue(c), GetBValue(c)))
            << x << "," << y;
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
    // The pixels were taken at 45 degrees, so equality also shows that the angle and the turned
    // picture survived the refusal.
    EXPECT_EQ(form->PictureFile(), "large.bmp");
    EXPECT_EQ(Turned(), pixels);
}

TEST_F(ShowcaseTest, TheAngleTurnsThePictureAtOnceByProgramOrKeyboard) {
    CreateForm();
    form->AngleBar->SetPosition(30);
    // No events are processed between setting the position and this check: the turn has to happen
    // inside SetPosition, and it costs a single frame.
    EXPECT_EQ(Turned(), Expected(30 * Pi / 180));
    EXPECT_EQ(form->AngleLabel->Caption(), "&Angle: 30\u00B0");
    EXPECT_EQ(form->LastCost().Frames, 1);

    auto* slider = qobject_cast<QSlider*>(WidgetOf(form->AngleBar));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 30);
    // The key goes to the Qt slider itself, so this covers the way from the widget back to
    // Position and on to the picture, where SetPosition above covered the other direction. The
    // right arrow moves by one degree, and End goes to the maximum of 180.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->AngleBar->Position(), 31);
    EXPECT_EQ(Turned(), Expected(31 * Pi / 180));
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(form->AngleBar->Position(), 180);
    EXPECT_EQ(Turned(), Expected(Pi));
}

TEST_F(ShowcaseTest, TurnShowsTwentyFiveFramesFromTheAngleSetWithNothingElseAtHand) {
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    form->AngleBar->SetPosition(-45);
    const double start = -45 * Pi / 180;
    std::vector<Pixels> expected;
    // The step is 15 degrees in radians, and it is added to the starting angle as a multiple of i.
    // The last frame is at 24 * 0.261799 = 6.283176, less than a hundred-thousandth short of a
    // full turn.
    for (int i = 0; i < 25; ++i) expected.push_back(Expected(start + i * 0.261799));

    // Every change of the view while turning; consecutive repeats are one frame.
    std::vector<Pixels> seen{Turned()};
    int enabledWhileTurning = 0;
    form->xmg->Canvas();
    // The handler already there is kept, called from the new one and put back after the turn. It
    // must be put back because the lambda refers to local variables of this test, while the canvas
    // lives on with the form.
    auto repaint = xmg->Canvas()->OnChange;
    xmg->Canvas()->OnChange = [&] {
        // A picture is compared with the last one seen and not with the whole list. Frame 24 looks
        // like frame 0 but differs from frame 23, so it still counts, and the list that began with
        // frame 0 ends at 25.
        if (Turned() != seen.back()) seen.push_back(Turned());
        // Each Enabled() adds 0 or 1, so the sum stays 0 only if all five controls were disabled
        // at every change of the view.
        enabledWhileTurning += form->OpenButton->Enabled() + form->PaletteButton->Enabled() +
                               form->TurnButton->Enabled() + form->AngleBar->Enabled() +
                               form->SaveButton->Enabled();
        if (repaint) repaint();
    };
    form->TurnButton->Click();
    xmg->Canvas()->OnChange = repaint;

    // Frame 0 is what was shown already, and frame 24 a full turn later is frame 0 again.
    ASSERT_EQ(seen.size(), 25u);
    // Compared one by one, so a skipped or swapped frame is reported with its number.
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "frame " << i;
    EXPECT_EQ(enabledWhileTurning, 0);
    EXPECT_TRUE(form->TurnButton->Enabled());
    EXPECT_EQ(form->LastCost().Frames, 25);
    const TShowcaseForm::FrameCost& cost = form->LastCost();
    EXPECT_GT(cost.FastestRotateMicros, 0.0);
    // The readout gives the mean over the frames, and a mean cannot lie below the fastest of them.
    EXPECT_LE(cost.FastestRotateMicros, cost.RotateMicros);
    EXPECT_LE(cost.FastestDrawMicros, cost.DrawMicros);
    EXPECT_NE(form->CostLabel->Caption().find("A frame, mean of 25"), std::string::npos)
        << form->CostLabel->Caption();
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShowcaseTest, ThePacedBoxSwitchesPacedPresentation) {
    CreateForm();
    // Pacing is on as soon as the form is up. It is a setting of the Application and not of the
    // form, and the test ends with it on again.
    EXPECT_TRUE(Application->PacedPresentation());
    QTest::mouseClick(WidgetOf(form->PacedBox), Qt::LeftButton);
    EXPECT_FALSE(form->PacedBox->Checked());
    EXPECT_FALSE(Application->PacedPresentation());
    // Set by the program this time, where the line above clicked: both ways have to reach the
    // Application.
    form->PacedBox->SetChecked(true);
    EXPECT_TRUE(Application->PacedPresentation());
}

TEST_F(ShowcaseTest, SavePictureWritesTheTurnedBitmapThatReadsBackEqual) {
    CreateForm();
    form->AngleBar->SetPosition(60);
    {
        // The name is typed without an extension. The dialog offers a name made of the picture's
        // own, the angle and the extension, here plim256b, 60 and bmp.
        DialogDriver driver("turned");
        form->SaveButton->Click();
        ASSERT_TRUE(driver.seen());
        EXPECT_EQ(driver.seen()->title, "Save Picture");
        EXPECT_EQ(driver.seen()->prefilled, "plim256b-60.bmp");
    }
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(fs::exists("turned.bmp")) << "the default extension";
    TBitmap back;
    back.LoadFromFile("turned.bmp");
    TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
    EXPECT_EQ(back.PixelFormat(), pf8bit);
    EXPECT_EQ(back.Width(), turned->Width());
    EXPECT_EQ(back.Height(), turned->Height());
    EXPECT_EQ(back.PaletteColors(), turned->PaletteColors());
    // Bitmaps are stored without loss, so the indexes must agree exactly. The bitmap read back has
    // no row table, and RowsOf walks its memory by the stride instead.
    EXPECT_EQ(RowsOf(&back), Turned());
}

TEST_F(ShowcaseTest, AFailedSaveSaysSoAndLeavesNoFileBehind) {
    CreateForm();
    // A full disk, as far as this process can tell: no file may grow past 1000 bytes.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write fail with an error that the program can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Just the soft limit is lowered. The hard limit stays, because a process without privileges
    // could not raise it again afterwards. The limit of 1000 bytes is passed before the pixels
    // begin, as the headers and palette of an 8-bit bitmap take 1078 bytes.
    limit.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    {
        DialogDriver driver("full.bmp");
        form->SaveButton->Click();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal apply to the whole process, so both are restored before the first check
    // that could leave the test early.
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(errors.size(), 1u);
    // The cause is the system's, when the file layer knows it.
    const std::string full = (fs::current_path() / "full.bmp").string();
    // rfind with position 0 matches at the start or not at all, so this asks whether the message
    // begins with that text. The cause after the colon depends on the system and is left open.
    EXPECT_EQ(errors[0].rfind("Cannot save " + full + ": ", 0), 0u) << errors[0];
    // A set, since a directory is listed in no particular order. What may remain are the two files
    // copied by SetUp, so a half-written file or a temporary one under another name would show up
    // here.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(".")) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"color1.pal", "plim256b.bmp"}));
}

TEST_F(ShowcaseTest, ChoosePaletteRecoloursAndACancelChangesNothing) {
    CreateForm();
    form->AngleBar->SetPosition(10);
    const Pixels indexes = Turned();
    const auto colours = xmg->Bmps[TShowcaseForm::Turned]->PaletteColors();
    {
        // An empty optional has the driver cancel the dialog instead of typing a name.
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
    // The palette file is read as 256 entries of 4 bytes, 1024 in all: red, green and blue, then a
    // byte that is not compared. Entry 2 is thus made of bytes 8, 9 and 10. The casts below keep
    // values above 127 from turning negative where char is signed.
    std::vector<char> bytes(1024);
    file.read(bytes.data(), 1024);
    // The new colours must reach all three bitmaps: the next turn starts from Source, and the view
    // shows Turned.
    for (int index : {TShowcaseForm::Picture, TShowcaseForm::Source, TShowcaseForm::Turned}) {
        const auto now = xmg->Bmps[index]->PaletteColors();
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(now[std::size_t(i)],
                      RGB(std::uint8_t(bytes[4 * i]), std::uint8_t(bytes[4 * i + 1]),
                          std::uint8_t(bytes[4 * i + 2])))
                << "bitmap " << index << ", colour " << i;
    }
    EXPECT_EQ(Turned(), indexes) << "the indexes stay";
    // The row tables follow the new pixel memory: turning still works.
    form->AngleBar->SetPosition(20);
    EXPECT_EQ(Turned(), Expected(20 * Pi / 180));

    // A second cancel, now with a palette chosen earlier: it must keep that palette and not go
    // back to the picture's own colours.
    const auto recoloured = xmg->Bmps[TShowcaseForm::Turned]->PaletteColors();
    const std::string chosen = xmg->PalFile;
    {
        DialogDriver cancel(std::nullopt);
        form->PaletteButton->Click();
    }
    EXPECT_EQ(xmg->PalFile, chosen);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->PaletteColors(), recoloured);
}

TEST_F(ShowcaseTest, EveryButtonHasItsOwnAcceleratorAndTheAngleLabelFocusesTheBar) {
    CreateForm();
    // The accelerators met so far. Inserting one that is already there returns false in second,
    // which is how a duplicate is found. They are compared in lower case because Alt+A and Alt+a
    // are the same key to the user.
    std::set<char> keys;
    for (TControl* c :
         {static_cast<TControl*>(form->OpenButton), static_cast<TControl*>(form->SaveButton),
          static_cast<TControl*>(form->PaletteButton), static_cast<TControl*>(form->AngleLabel),
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->PacedBox),
          static_cast<TControl*>(form->TextBox)}) {
        const std::string& caption = c->Caption();
        const std::size_t mark = caption.find('&');
        // Asserted and not merely expected, since the next line reads the character after the
        // mark.
        ASSERT_NE(mark, std::string::npos) << c->Name();
        EXPECT_TRUE(keys.insert(char(std::tolower(caption[mark + 1]))).second) << c->Name();
    }
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    // The bar has no caption to carry an accelerator, so its label "&Angle" has it and passes the
    // focus on. The window must be active for the key to find it, and the focus may move a little
    // later, hence the wait.
    QTest::keyClick(WidgetOf(form), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return form->AngleBar->Focused(); }));
    // A check box's accelerator clicks it as the mouse would, after showing it pressed.
    QTest::keyClick(WidgetOf(form), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return !form->TextBox->Checked(); }));
}

// A picture of the test pattern's format whose reading can be watched: it reports its progress
// as the pattern does, and runs DuringLoad while it reads.
class WatchedPattern : public TestPattern {
public:
    // Static, because the picture object is created from the registered class while a file is
    // opened, and a test never holds the object that does the reading.
    static inline std::function<void()> DuringLoad;
    void LoadFromFile(const std::string& fileName) override {
        // Runs before the first byte is read, on the thread that reads, so whatever it posts is
        // waiting in the event queue for the whole load.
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
        // Registration order shows in the dialog's file types and in the messages, where PATTERN
        // comes last.
        TPicture::RegisterFileFormat<WatchedPattern>("pattern", "Test patterns");
    }
    void TearDown() override {
        // The callback and the registration both outlive a test. The callback may hold references
        // to the test's local variables, and a format left registered would change the file types
        // and format lists that other tests expect.
        WatchedPattern::DuringLoad = nullptr;
        TPicture::UnregisterFileFormat("pattern");
        ShowcaseTest::TearDown();
    }
};

TEST_F(ShowcaseFormatsTest, APictureOfAnyRegisteredFormatOpensFromTheDialogOrADrop) {
    CreateForm();
    TestPattern(12, 10).SaveToFile("woven.pattern");
    {
        DialogDriver driver("woven.pattern");
        form->OpenButton->Click();
        ASSERT_TRUE(driver.seen());
        EXPECT_EQ(driver.seen()->filters.size(), 8) // all pictures, six formats, all files
            << driver.seen()->filters.join("|").toStdString();
        EXPECT_TRUE(driver.seen()->filters.value(0).startsWith("All pictures"));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "woven.pattern");
    EXPECT_EQ(form->Caption(), "woven.pattern - TXImage3 Showcase");
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    EXPECT_EQ(picture->PixelFormat(), pf8bit);
    ASSERT_EQ(picture->Width(), 12);
    ASSERT_EQ(picture->Height(), 10);
    // 12 x 10 colours, fewer than 256: each pixel keeps its colour.
    for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {7, 9}, {11, 9}})
        EXPECT_EQ(picture->Canvas()->Pixel(x, y), PatternColor(x, y)) << x << "," << y;

    // Dropped on the window: the first file.
    TestPattern(12, 5).SaveToFile("dropped.pattern");
    // Two files are dropped and the second is a good picture too, so the result tells which of
    // them was taken. A failure in here goes to OnException, unlike one in OpenPicture, which
    // throws to its caller.
    form->FilesDropped({(fs::current_path() / "dropped.pattern").string(), "plim256b.bmp"});
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "dropped.pattern");
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->Width(), 12);

    // A file no format reads names the formats that are read.
    std::ofstream("holiday.heic") << "ftypheic, not a format of ours";
    form->FilesDropped({(fs::current_path() / "holiday.heic").string()});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Cannot open file " + (fs::current_path() / "holiday.heic").string() +
                  ": not a picture this program reads (BMP, PNG, GIF, JPEG, WebP, PATTERN)");
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "dropped.pattern");
}

// While a picture is read its progress shows, the window is painted, and what the user types or
// clicks meanwhile is dropped instead of run once the picture is there.
TEST_F(ShowcaseFormatsTest, ALoadShowsItsProgressAndDropsTheInputThatComesMeanwhile) {
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    auto* bar = qobject_cast<QProgressBar*>(WidgetOf(form->ProgressBar));
    ASSERT_NE(bar, nullptr);
    std::vector<std::pair<int, bool>> shown; // the bar's values, and whether it was seen
    // The visibility is recorded at the moment of each change, because the bar is hidden again by
    // the time OpenPicture returns.
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&](int value) { shown.emplace_back(value, bar->isVisible()); });
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // The comparison adds 1 for a paint event and 0 for others. Returning false lets the
            // event go on to the bar, which is painted as usual.
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    bar->installEventFilter(&paints);
    QWidget* textBox = WidgetOf(form->TextBox);
    QWidget* turnButton = WidgetOf(form->TurnButton);
    WatchedPattern::DuringLoad = [&] {
        // A click on the check box's mark and Space on the Turn button, queued during the work.
        const QPointF middle(6, textBox->height() / 2.0);
        // Posted events are queued and not delivered at once, so they arrive in the middle of the
        // work as a user's input would. Press and release are both needed to make a click. The
        // queue takes ownership of the events, hence the bare new.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                textBox, new QMouseEvent(type, middle, textBox->mapToGlobal(middle), Qt::LeftButton,
                                         Qt::LeftButton, Qt::NoModifier));
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(turnButton,
                                        new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier));
    };
    TestPattern(200, 100).SaveToFile("slow.pattern");
    form->OpenPicture("slow.pattern");
    WatchedPattern::DuringLoad = nullptr;
    // Removed before the wait below, so that paints after the load are not counted as paints
    // during it.
    bar->removeEventFilter(&paints);
    // Gives the event loop time to deliver input that is still queued. Without this wait the
    // checks below could pass simply because the click and the key had not run yet.
    QTest::qWait(50);
    Application->ProcessMessages();

    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->PictureFile(), "slow.pattern");
    // Reading gets half-way and ends, the bar in sight all the while (the reduction follows).
    std::vector<int> values;
    for (auto [value, visible] : shown) {
        values.push_back(value);
        EXPECT_TRUE(visible) << "at " << value;
    }
    // 50 and 100 have to be neighbours in the list. Values before and after them are allowed, as
    // reducing the colours moves the bar too.
    const std::vector<int> reading{50, 100};
    EXPECT_NE(std::search(values.begin(), values.end(), reading.begin(), reading.end()),
              values.end());
    EXPECT_GE(paints.count, 1) << "the bar was never painted during the load";
    EXPECT_FALSE(form->ProgressBar->Visible());
    EXPECT_FALSE(Application->Busy());
    EXPECT_TRUE(form->TextBox->Checked()) << "the click came in the busy time";
    // The last cost is that of showing the new picture once. A turn started by the Space would
    // have left 25 frames.
    EXPECT_EQ(form->LastCost().Frames, 1) << "the Space came in the busy time";
}

// The Dither box chooses how the picture is reduced to 8 bits, and a change reduces the picture
// as read again, at the angle set.
TEST_F(ShowcaseTest, TheDitherBoxReducesThePictureAgainByItsMode) {
    WritePicture("colours.bmp", 120, 90); // more colours than 256
    SetProgramArguments({"showcase", "colours.bmp"});
    CreateForm();
    form->AngleBar->SetPosition(20);
    // The reductions as TBitmap makes them, from the file as read.
    auto reducedBy = [](TDitherMode mode) {
        TBitmap bitmap;
        bitmap.LoadFromFile("colours.bmp");
        // The mode must be set before the pixel format, because it is the change of format that
        // reduces the colours.
        bitmap.SetDitherMode(mode);
        bitmap.SetPixelFormat(pf8bit);
        // Indexes and palette are compared together: equal indexes with other colours would be
        // another picture.
        return std::make_pair(RowsOf(&bitmap), bitmap.PaletteColors());
    };
    auto shown = [&] {
        TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
        return std::make_pair(RowsOf(picture), picture->PaletteColors());
    };
    EXPECT_TRUE(shown() == reducedBy(dmFloydSteinberg)) << "dithered at first";
    QTest::mouseClick(WidgetOf(form->DitherBox), Qt::LeftButton);
    ASSERT_FALSE(form->DitherBox->Checked());
    // This holds only if the form starts from the colours as read. Reducing the dithered 8-bit
    // picture once more could not bring back the colours lost in the first reduction.
    EXPECT_TRUE(shown() == reducedBy(dmNearest)) << "the nearest colours";
    EXPECT_EQ(Turned(), Expected(20 * Pi / 180)) << "turned again from the new picture";
    form->DitherBox->SetChecked(true);
    EXPECT_TRUE(shown() == reducedBy(dmFloydSteinberg));
    EXPECT_EQ(Turned(), Expected(20 * Pi / 180));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The name's extension says the format written; a name typed without one takes the file type
// chosen; an extension no format has is refused, naming the formats there are.
TEST_F(ShowcaseFormatsTest, SavePictureWritesTheFormatTheNameOrTheFileTypeSays) {
    CreateForm();
    const TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
    // A pattern is recognised by being readable in its format and by its size, while a bitmap is
    // compared index by index below.
    auto isPattern = [&](const std::string& name) {
        TestPattern back;
        back.LoadFromFile(name);
        return back.Width() == turned->Width() && back.Height() == turned->Height();
    };
    auto isBitmap = [&](const std::string& name) {
        TBitmap back;
        back.LoadFromFile(name);
        return RowsOf(&back) == Turned();
    };
    struct Case {
        const char* Typed;
        const char* FileType; // chosen in the dialog; empty: the first, Bitmaps
        const char* Written;
        bool Pattern;
    };
    // In the first and last cases the name's extension and the chosen file type disagree, and the
    // extension wins, in capitals as well. In the middle two the name has no extension, so the
    // file type supplies it.
    const Case cases[] = {
        {"by-name.pattern", "", "by-name.pattern", true},
        {"by-type", "Test patterns", "by-type.pattern", true},
        {"plain", "", "plain.bmp", false},
        {"BY-NAME.BMP", "Test patterns", "BY-NAME.BMP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        {
            DialogDriver driver(c.Typed, c.FileType);
            form->SaveButton->Click();
            ASSERT_TRUE(driver.seen());
            // Two fewer than when opening: "All pictures" and "All files" name no format that
            // could be written.
            EXPECT_EQ(driver.seen()->filters.size(), 6); // one a format
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
        ASSERT_TRUE(fs::exists(c.Written));
        EXPECT_TRUE(c.Pattern ? isPattern(c.Written) : isBitmap(c.Written));
    }

    // SavePicture is called without the dialog, so nothing adds an extension to "turned", and the
    // two ways to name no format get different wording.
    for (const char* name : {"turned.heic", "turned"}) {
        SCOPED_TRACE(name);
        try {
            form->SavePicture(name);
            ADD_FAILURE() << "no error raised";
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_EQ(e.Message,
                      std::string("Cannot save ") + name + ": " +
                          (fs::path(name).has_extension() ? "\".heic\" names no format"
                                                          : "the name has no extension") +
                          " this program writes (BMP, PNG, GIF, JPEG, WebP, PATTERN)");
        }
        // The refusal comes before the file is created, so not even an empty one is left.
        EXPECT_FALSE(fs::exists(name));
    }
}

// What the error box says of a failed open or save, from the exception's fields.
TEST(ShowcaseErrors, NameTheFileTheCauseAndWhetherTheExistingFileWasKept) {
    struct Case {
        const char* What;
        // A function and not a stored exception, so that each case is thrown with its own type
        // inside the try block below.
        std::function<void()> Throw;
        bool Saving;
        std::string Message;
        std::string FileName;
    };
    // The message is put together from what the exception knows. A cause follows the colon, a true
    // as last argument adds that the existing file was kept, and a name missing from the
    // exception, as with "height zero", comes from FileName. A message that already names the
    // file, like the one for broken.png, is left as it is.
    const Case cases[] = {
        {"a file that cannot be opened",
         [] { throw EFOpenError("holiday.jpg", "Permission denied"); }, false,
         "Cannot open file holiday.jpg: Permission denied", "holiday.jpg"},
        {"no cause known", [] { throw EFOpenError("holiday.jpg"); }, false,
         "Cannot open file holiday.jpg", "holiday.jpg"},
        {"no format reads it",
         [] {
             EInvalidGraphic e("no registered format recognises the file's first bytes");
             e.Message = "Unknown picture format: holiday.heic";
             throw e;
         },
         false, "Cannot open file holiday.heic: not a picture this program reads (BMP)",
         "holiday.heic"},
        {"a broken bitmap", [] { throw EInvalidGraphic("height zero"); }, false,
         "Cannot open file broken.bmp: Bitmap image is not valid (height zero)", "broken.bmp"},
        {"a broken picture whose message names it",
         [] {
             throw EInvalidGraphic("broken.png is not a valid PNG picture: CRC error", "CRC error",
                                   "broken.png");
         },
         false, "broken.png is not a valid PNG picture: CRC error", "broken.png"},
        {"a folder without write permission",
         [] { throw EFCreateError("pictures/new.png", "Permission denied", true); }, true,
         "Cannot save pictures/new.png: Permission denied. The existing file was kept",
         "pictures/new.png"},
        {"a new file that cannot be created",
         [] { throw EFCreateError("pictures/new.png", "Permission denied", false); }, true,
         "Cannot save pictures/new.png: Permission denied", "pictures/new.png"},
        {"a full disk", [] { throw EWriteError("new.png", "No space left on device", true); }, true,
         "Cannot save new.png: No space left on device. The existing file was kept", "new.png"},
        {"a failed write of unknown cause", [] { throw EWriteError(); }, true,
         "Cannot save new.png: the file could not be written whole", "new.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            try {
                c.Throw();
            } catch (...) {
                // Neither function is handed the exception: they work on the one being handled, so
                // they may be called only from within a catch block. Each leaves by throwing,
                // which is why the open case can follow without an else.
                if (c.Saving) RethrowSaveError(c.FileName);
                RethrowOpenError(c.FileName);
            }
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
    }
    // Not a file's fault: it goes on as it was.
    try {
        // Running out of resources says nothing about the file, so type and message must come
        // through unchanged. The outer handler names the type for that reason.
        try {
            throw EOutOfResources();
        } catch (...) {
            RethrowOpenError("x.bmp");
        }
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message, EOutOfResources().Message);
    }
}

// The readout's lines fit its labels with the largest numbers: a picture of 16384 x 16384 and
// frames of a tenth of a second.
TEST_F(ShowcaseTest, TheReadoutFitsLargeNumbers) {
    CreateForm();
    // Made-up numbers, as nothing is turned here: the texts are built by static functions from the
    // values given.
    TShowcaseForm::FrameCost cost;
    cost.RotateMicros = 123456, cost.FastestRotateMicros = 99999;
    cost.DrawMicros = 23456, cost.FastestDrawMicros = 19999;
    cost.Frames = 25, cost.Threads = 64;
    struct Case {
        TLabel* Label;
        std::string Text;
    };
    // The sizes belong together: the diagonal of 16384 x 16384 is 23170.5, so 23171, which becomes
    // a working area of 23176 x 23172.
    const Case cases[] = {
        {form->PictureLabel,
         TShowcaseForm::PictureFacts("holiday-2026.jpeg", 16384, 16384, 23176, 23172)},
        {form->CostLabel, TShowcaseForm::CostText(cost, "avx2-gather")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        c.Label->SetCaption(c.Text);
        auto* label = qobject_cast<QLabel*>(WidgetOf(c.Label));
        ASSERT_NE(label, nullptr);
        // Measured in the label's own font, so the result follows the font in use on this machine.
        // Each line must fit the width by itself, and the number of lines times the line spacing
        // must fit the height.
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split('\n');
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
        EXPECT_LE(lines.size() * metrics.lineSpacing(), label->height());
    }
}

TEST_F(ShowcaseTest, HelpAndVersionAreWrittenWithoutAWindow) {
    struct Case {
        const char* Option;
        std::string Start;
        std::string Holds;
    };
    for (const Case& c :
         {Case{"--help", "Usage: showcase [PICTURE]\n",
               "a format this program reads (BMP, PNG, GIF, JPEG, WebP)"},
          Case{"--version", std::string("showcase ") + XIMAGE3_VERSION + "\n", ""}}) {
        SCOPED_TRACE(c.Option);
        SetProgramArguments({"showcase", c.Option});
        // The capture spans just the call of WinMain and must be ended before the next round can
        // start another. No check stands between the two, so the output is given back on each
        // round.
        testing::internal::CaptureStdout();
        const int result = WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        // The text must begin with the expected line, so nothing may be printed ahead of it. The
        // list of formats in the help has no PATTERN, since this fixture does not register the
        // test format.
        EXPECT_EQ(out.rfind(c.Start, 0), 0u) << out;
        EXPECT_NE(out.find(c.Holds), std::string::npos) << out;
        EXPECT_EQ(ShowcaseForm, nullptr) << "no window made";
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
}

} // namespace
