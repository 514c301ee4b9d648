// The showcase driven offscreen as a user would: the picture at start-up or from the command
// line, Open Picture with a good and a bad file, the angle, the paced turn, Save Picture and
// its failure, the palette, and the keyboard.
#include "WindowTestSupport.h"
#include "examples/showcase/TShowcaseForm.h"
#include "platform/core/ParamStr.h"
#include "raster/raster.h"

#include <QSlider>
#include <QTest>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double Pi = 3.14159265358979323846;

using Pixels = std::vector<std::uint8_t>;

// The rows of an 8-bit bitmap, bottom first, without their padding.
Pixels RowsOf(TBitmap* bitmap, std::uint8_t** rows = nullptr) {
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
    }

    // What RotateBmp gives from the source at `degrees`, onto the turned bitmap's corners.
    Pixels Expected(double radians) const {
        TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
        const int w = turned->Width(), h = turned->Height();
        Pixels source =
            RowsOf(xmg->Bmps[TShowcaseForm::Source], xmg->RowTables[TShowcaseForm::Source]);
        Pixels out(source.size(), 0);
        std::vector<std::uint8_t*> src(static_cast<std::size_t>(h)),
            dst(static_cast<std::size_t>(h));
        for (int r = 0; r < h; ++r)
            src[std::size_t(r)] = source.data() + std::size_t(r) * w,
            dst[std::size_t(r)] = out.data() + std::size_t(r) * w;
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

TEST_F(ShowcaseTest, StartsWithTheDemoPictureInTheMiddleOfAWorkingAreaAsLargeAsItsDiagonal) {
    CreateForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Caption(), "TXImage3 Showcase");
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    EXPECT_EQ(picture->PixelFormat(), pf8bit);
    ASSERT_EQ(picture->Width(), 256);
    // The diagonal of 256 x 256 is 362.04: 363, rounded as ResizeBmp rounds.
    for (int index : {TShowcaseForm::Turned, TShowcaseForm::Source}) {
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
            const bool inside = top >= 54 && top < 310 && x >= 56 && x < 312;
            const int expected = inside ? read[std::size_t(255 - (top - 54)) * 256 + (x - 56)] : 0;
            ASSERT_EQ(source[std::size_t(363 - top) * 368 + x], expected) << x << "," << top;
        }
    EXPECT_EQ(Turned(), Expected(0.0));
    EXPECT_EQ(form->PictureFile(), "plim256b.bmp");
    EXPECT_EQ(form->PictureLabel->Caption(),
              "plim256b.bmp\n256 \u00D7 256 pixels\nWorking area 368 \u00D7 364");
    // 368 x 364 turns on this thread alone.
    const std::string path = RotateBmpPathName(RotateBmpPathHere());
    EXPECT_NE(form->CostLabel->Caption().find("Path: " + path + ", 1 thread"), std::string::npos)
        << form->CostLabel->Caption();
    EXPECT_EQ(form->LastCost().Threads, 1);
    for (TControl* c :
         {static_cast<TControl*>(form->OpenButton), static_cast<TControl*>(form->SaveButton),
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->AngleBar)})
        EXPECT_TRUE(c->Enabled()) << c->Name();
}

TEST_F(ShowcaseTest, OpensThePictureNamedOnTheCommandLineOrSaysWhyNot) {
    WritePicture("wide one.bmp", 100, 50);
    SetProgramArguments({"showcase", "wide one.bmp"});
    CreateForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->PictureFile(), "wide one.bmp");
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->PixelFormat(), pf8bit) << "converted from 24 bits";
    // ceil(sqrt(100^2 + 50^2)) = 112.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 112);
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Height(), 112);
    delete ShowcaseForm;
    ShowcaseForm = nullptr;

    SetProgramArguments({"showcase", "missing.bmp"});
    CreateForm();
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open file missing.bmp"});
    EXPECT_EQ(form->PictureFile(), "plim256b.bmp") << "the demo's picture instead";
    EXPECT_TRUE(form->TurnButton->Enabled());
}

TEST_F(ShowcaseTest, WithoutAnyPictureOnlyOpenPictureIsAtHand) {
    fs::remove("plim256b.bmp");
    CreateForm();
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot open file plim256b.bmp"});
    EXPECT_EQ(form->PictureLabel->Caption(), "No picture");
    EXPECT_TRUE(form->OpenButton->Enabled());
    for (TControl* c :
         {static_cast<TControl*>(form->SaveButton), static_cast<TControl*>(form->PaletteButton),
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->AngleBar)})
        EXPECT_FALSE(c->Enabled()) << c->Name();

    fs::copy_file(fs::path(DEMO_ASSET_DIR) / "plim256b.bmp", "again.bmp");
    DialogDriver driver("again.bmp");
    form->OpenButton->Click();
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.seen()->title, "Open Picture");
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "again.bmp");
    EXPECT_TRUE(form->TurnButton->Enabled());
    EXPECT_EQ(Turned(), Expected(0.0));
}

TEST_F(ShowcaseTest, OpenPictureTakesAGoodFileAndKeepsThePreviousPictureOnABadOne) {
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
    EXPECT_EQ(errors, std::vector<std::string>{"Bitmap image is not valid"});
    EXPECT_EQ(form->PictureFile(), file);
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

TEST_F(ShowcaseTest, APictureLargerThanTheViewIsShownScaledDownAndOneTooLargeIsRefused) {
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
    // ceil(sqrt(500^2 + 300^2)) = 584, shown at 384 / 584 in the 384 x 384 view.
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Turned]->Width(), 584);
    const TRect area = form->PictureArea();
    EXPECT_EQ(std::tie(area.Left, area.Top, area.Right, area.Bottom),
              std::make_tuple(0, 0, 384, 384));
    form->AngleBar->SetPosition(45);
    const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
    const auto colours = turned->PaletteColors();
    const Pixels pixels = Turned();
    for (auto [x, y] : {std::pair{0, 0}, {192, 100}, {300, 250}, {383, 383}}) {
        // The pixel under the centre of view pixel (x, y), as StretchDraw takes it.
        const int sx = (2 * x + 1) * 584 / (2 * 384), sy = (2 * y + 1) * 584 / (2 * 384);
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
    EXPECT_EQ(form->PictureFile(), "large.bmp");
    EXPECT_EQ(Turned(), pixels);
}

TEST_F(ShowcaseTest, TheAngleTurnsThePictureAtOnceByProgramOrKeyboard) {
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

TEST_F(ShowcaseTest, TurnShowsTwentyFiveFramesFromTheAngleSetWithNothingElseAtHand) {
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    form->AngleBar->SetPosition(-45);
    const double start = -45 * Pi / 180;
    std::vector<Pixels> expected;
    for (int i = 0; i < 25; ++i) expected.push_back(Expected(start + i * 0.261799));

    // Every change of the view while turning; consecutive repeats are one frame.
    std::vector<Pixels> seen{Turned()};
    int enabledWhileTurning = 0;
    form->xmg->Canvas();
    auto repaint = xmg->Canvas()->OnChange;
    xmg->Canvas()->OnChange = [&] {
        if (Turned() != seen.back()) seen.push_back(Turned());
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

TEST_F(ShowcaseTest, ThePacedBoxSwitchesPacedPresentation) {
    CreateForm();
    EXPECT_TRUE(Application->PacedPresentation());
    QTest::mouseClick(WidgetOf(form->PacedBox), Qt::LeftButton);
    EXPECT_FALSE(form->PacedBox->Checked());
    EXPECT_FALSE(Application->PacedPresentation());
    form->PacedBox->SetChecked(true);
    EXPECT_TRUE(Application->PacedPresentation());
}

TEST_F(ShowcaseTest, SavePictureWritesTheTurnedBitmapThatReadsBackEqual) {
    CreateForm();
    form->AngleBar->SetPosition(60);
    {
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
    EXPECT_EQ(RowsOf(&back), Turned());
}

TEST_F(ShowcaseTest, AFailedSaveSaysSoAndLeavesNoFileBehind) {
    CreateForm();
    // A full disk, as far as this process can tell: no file may grow past 1000 bytes.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    {
        DialogDriver driver("full.bmp");
        form->SaveButton->Click();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(errors, std::vector<std::string>{"Stream write error"});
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
                      RGB(std::uint8_t(bytes[4 * i]), std::uint8_t(bytes[4 * i + 1]),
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

TEST_F(ShowcaseTest, EveryButtonHasItsOwnAcceleratorAndTheAngleLabelFocusesTheBar) {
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
    QTest::keyClick(WidgetOf(form), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return !form->TextBox->Checked(); }));
}

} // namespace
