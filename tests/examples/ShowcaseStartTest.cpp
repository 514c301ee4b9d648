// The showcase at start-up: the demo's picture, the picture named on the command line, the
// empty view without either, and --help and --version.
#include "ShowcaseFixture.h"

using namespace showcase_test;

namespace {

class ShowcaseStart : public ShowcaseTest {};

TEST_F(ShowcaseStart, StartsWithTheDemoPictureInTheMiddleOfAWorkingAreaAsLargeAsItsDiagonal) {
    CreateForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Caption(), "plim256b.bmp - TXImage3 Showcase");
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
    // The picture's own 8 bits leave indexes free: the highest of them is the backdrop, in the
    // window's background colour, and no pixel of the picture has it.
    ASSERT_GE(form->BackdropIndex(), 0);
    EXPECT_EQ(std::count(read.begin(), read.end(), form->BackdropIndex()), 0);
    for (int index = form->BackdropIndex() + 1; index < 256; ++index)
        EXPECT_NE(std::count(read.begin(), read.end(), index), 0) << "a higher index is free";
    EXPECT_EQ(picture->PaletteColors()[std::size_t(form->BackdropIndex())], RGB(0x30, 0x30, 0x30));
    for (int top = 0; top < 364; ++top)
        for (int x = 0; x < 368; ++x) {
            const bool inside = top >= 54 && top < 310 && x >= 56 && x < 312;
            const int expected =
                inside ? read[std::size_t(255 - (top - 54)) * 256 + (x - 56)] : Backdrop();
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
          static_cast<TControl*>(form->TurnButton), static_cast<TControl*>(form->AngleBar),
          static_cast<TControl*>(form->DitherBox)})
        EXPECT_TRUE(c->Enabled()) << c->Name();
    EXPECT_TRUE(form->DitherBox->Checked());
    EXPECT_FALSE(form->ProgressBar->Visible()) << "only while busy";
    EXPECT_TRUE(form->AllowDropFiles());
}

TEST_F(ShowcaseStart, OpensThePictureNamedOnTheCommandLineOrSaysWhyNot) {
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

    // A file that fails leaves the view empty and says so; the demo's picture, though in the
    // folder, does not take its place.
    SetProgramArguments({"showcase", "missing.bmp"});
    CreateForm();
    EXPECT_EQ(errors,
              std::vector<std::string>{"Cannot open file missing.bmp: No such file or directory"});
    EXPECT_EQ(form->PictureFile(), "");
    EXPECT_EQ(form->PictureLabel->Caption(), "No picture");
    EXPECT_FALSE(form->TurnButton->Enabled());
    EXPECT_TRUE(form->OpenButton->Enabled());
    delete ShowcaseForm;
    ShowcaseForm = nullptr;

    // After "--", a name that begins with "-" is a file's.
    WritePicture("-dash.bmp", 20, 10);
    SetProgramArguments({"showcase", "--", "-dash.bmp"});
    CreateForm();
    EXPECT_TRUE(errors.size() == 1) << "no new error";
    EXPECT_EQ(form->PictureFile(), "-dash.bmp");
}

// A file cut short opens as far as it goes, and the readout says how far.
TEST_F(ShowcaseStart, APictureCutShortShowsAsFarAsItGoesWithANote) {
    RegisterPictureFormats();
    WritePicture("whole.bmp", 120, 200);
    TPicture whole;
    whole.LoadFromFile("whole.bmp");
    const std::unique_ptr<TGraphic> png = TPicture::FindGraphicClassWithFileExt("png")->Create();
    png->Assign(whole.Graphic());
    png->SaveToFile("whole.png");
    std::vector<char> bytes(fs::file_size("whole.png"));
    std::ifstream("whole.png", std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream("cut.png", std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size() * 6 / 10));
    SetProgramArguments({"showcase", "cut.png"});
    CreateForm();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->PictureFile(), "cut.png");
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->Height(), 200) << "the picture's own size";
    const std::string facts = form->PictureLabel->Caption();
    EXPECT_NE(facts.find("\ntruncated: "), std::string::npos) << facts;
    EXPECT_NE(facts.find(" % of the rows"), std::string::npos) << facts;
}

// What the program does not take is refused on the terminal before any window, with the usage
// and exit code 2, as command-line programs refuse it.
TEST_F(ShowcaseStart, AnUnknownOptionOrASecondPictureIsRefusedWithTheUsage) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Said;
    };
    const Case cases[] = {
        {{"--bogus"}, "showcase: unknown option --bogus\n"},
        {{"-x", "plim256b.bmp"}, "showcase: unknown option -x\n"},
        {{"plim256b.bmp", "--bogus"}, "showcase: unknown option --bogus\n"},
        {{"plim256b.bmp", "color1.pal"}, "showcase: unexpected argument color1.pal\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"showcase"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        SCOPED_TRACE(arguments.back());
        SetProgramArguments(arguments);
        testing::internal::CaptureStderr();
        const int result = WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 2);
        EXPECT_EQ(said, c.Said + "Usage: showcase [--help | --version] [--] [PICTURE]\n");
        EXPECT_EQ(ShowcaseForm, nullptr) << "no window made";
    }
}

// Started without a file and without the demo's picture, it says in the view what to do, and
// asks nothing: the user did not ask for the demo's picture.
TEST_F(ShowcaseStart, WithoutAnyPictureTheViewSaysOpenAPictureAndOnlyOpenPictureIsAtHand) {
    fs::remove("plim256b.bmp");
    CreateForm();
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
    int white = 0, other = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb p = view.pixel(x, y);
            if (p == qRgb(0x30, 0x30, 0x30)) continue;
            const bool middle =
                std::abs(x - view.width() / 2) < 80 && std::abs(y - view.height() / 2) < 16;
            (p == qRgb(255, 255, 255) && middle ? white : other) += middle ? 1 : 1000;
        }
    EXPECT_GT(white, 20) << "no words in the middle";
    EXPECT_LT(other, 1000) << "ink outside the middle";

    fs::copy_file(fs::path(DEMO_ASSET_DIR) / "plim256b.bmp", "again.bmp");
    DialogDriver driver("again.bmp");
    form->OpenButton->Click();
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.seen()->title, "Open Picture");
    QStringList types; // as the dialog lists them, without their patterns
    for (const QString& filter : driver.seen()->filters) types << filter.section(" (", 0, 0);
    EXPECT_EQ(types, QStringList{"All pictures"} + FilterTypes(GraphicFormatsFilter()) +
                         QStringList{"All files"})
        << "the registered formats, all pictures first";
    for (const char* pattern : {"*.jpe;", "*.jfif;"}) // the other names of JPEG files
        EXPECT_TRUE(driver.seen()->filters.value(0).contains(pattern)) << pattern;
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "again.bmp");
    EXPECT_EQ(form->Caption(), "again.bmp - TXImage3 Showcase");
    EXPECT_TRUE(form->TurnButton->Enabled());
    EXPECT_TRUE(form->DitherBox->Enabled());
    EXPECT_EQ(Turned(), Expected(0.0));
}

TEST_F(ShowcaseStart, HelpAndVersionAreWrittenWithoutAWindow) {
    RegisterPictureFormats(); // as the program does before it answers
    struct Case {
        const char* Option;
        std::string Start;
        std::string Holds;
    };
    for (const Case& c :
         {Case{"--help", "Usage: showcase [--help | --version] [--] [PICTURE]\n",
               "a format this program reads (" + RegisteredFormatNames() + ")"},
          Case{"--version", std::string("showcase ") + XIMAGE3_VERSION + "\n", ""}}) {
        SCOPED_TRACE(c.Option);
        SetProgramArguments({"showcase", c.Option});
        testing::internal::CaptureStdout();
        const int result = WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out.rfind(c.Start, 0), 0u) << out;
        EXPECT_NE(out.find(c.Holds), std::string::npos) << out;
        EXPECT_EQ(ShowcaseForm, nullptr) << "no window made";
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
}

} // namespace
