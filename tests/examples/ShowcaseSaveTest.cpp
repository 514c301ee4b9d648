// The showcase's Save Picture: the turned picture read back equal, and a failed save that says
// so and leaves no file behind.
#include "ShowcaseFixture.h"

using namespace showcase_test;

namespace {

class ShowcaseSave : public ShowcaseTest {};

// At an angle, the turned picture's bounding box, its corners the backdrop's index (in the
// background colour in a bitmap file).
TEST_F(ShowcaseSave, SavePictureWritesTheTurnedPicturesBoundingBox) {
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
    const TRect box = TurnedBounds();
    // 256 x 256 at 60°: 256 (cos 60° + sin 60°) = 349.7 each way, in a working area of 368 x 364.
    EXPECT_NEAR(box.Width(), 350, 2);
    EXPECT_NEAR(box.Height(), 350, 2);
    EXPECT_EQ(back.PixelFormat(), pf8bit);
    EXPECT_EQ(back.Width(), box.Width());
    EXPECT_EQ(back.Height(), box.Height());
    EXPECT_EQ(back.PaletteColors(), turned->PaletteColors());
    EXPECT_EQ(back.PaletteColors()[std::size_t(form->BackdropIndex())], RGB(0x30, 0x30, 0x30));
    EXPECT_EQ(RowsOf(&back), TurnedPart(box));
}

// PNG and GIF hold the corners as transparent; at 0° the file is the picture, bit for bit.
TEST_F(ShowcaseSave, PngAndGifHoldTransparentCornersAndZeroDegreesIsThePictureItself) {
    CreateForm();
    RegisterPictureFormats();
    struct Case {
        const char* Name;
        int Degrees;
    };
    for (const Case& c : {Case{"turned.png", 30}, Case{"turned.gif", -30}, Case{"plain.png", 0},
                          Case{"plain.gif", 0}}) {
        SCOPED_TRACE(c.Name);
        form->AngleBar->SetPosition(c.Degrees);
        form->SavePicture(c.Name);
        TPicture file;
        file.LoadFromFile(c.Name);
        TBitmap back;
        back.Assign(file.Graphic());
        ASSERT_EQ(back.PixelFormat(), pf8bit);
        TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
        if (c.Degrees == 0) {
            EXPECT_EQ(back.Width(), picture->Width());
            EXPECT_EQ(back.Height(), picture->Height());
            EXPECT_EQ(RowsOf(&back), RowsOf(picture));
            continue;
        }
        const TRect box = TurnedBounds();
        ASSERT_EQ(back.Width(), box.Width());
        ASSERT_EQ(back.Height(), box.Height());
        EXPECT_EQ(back.TransparentIndex(), form->BackdropIndex());
        const Pixels rows = RowsOf(&back), expected = TurnedPart(box);
        // The same picture, index for index where the writer kept the palette as it was.
        const auto colours = back.PaletteColors(), ours = picture->PaletteColors();
        std::size_t differ = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool corner = expected[i] == form->BackdropIndex();
            differ += corner != (rows[i] == back.TransparentIndex()) ||
                      (!corner && colours[rows[i]] != ours[expected[i]]);
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(rows.front(), back.TransparentIndex()) << "a corner is transparent";
    }
}

// A picture's own transparent pixels are the backdrop's: in the background colour on screen,
// transparent again in the file written.
TEST_F(ShowcaseSave, APicturesOwnTransparentIndexIsTheBackdrop) {
    RegisterPictureFormats();
    TBitmap clear;
    clear.SetPixelFormat(pf8bit);
    clear.SetSize(40, 30);
    for (int y = 0; y < 30; ++y) {
        auto* row = static_cast<std::uint8_t*>(clear.ScanLine(y));
        for (int x = 0; x < 40; ++x) row[x] = std::uint8_t(x < 10 ? 7 : (x + y) % 5);
    }
    clear.SetTransparentIndex(7);
    const auto gif = TPicture::FindGraphicClassWithFileExt("gif")->Create();
    gif->Assign(&clear);
    gif->SaveToFile("clear.gif");
    CreateForm();
    form->OpenPicture("clear.gif");
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    const int backdrop = form->BackdropIndex();
    ASSERT_GE(backdrop, 0);
    EXPECT_EQ(picture->Canvas()->Pixel(0, 0), RGB(0x30, 0x30, 0x30)) << "a clear pixel";
    EXPECT_EQ(RowsOf(picture)[0], backdrop);
    EXPECT_EQ(Turned()[std::size_t(xmg->Bmps[TShowcaseForm::Turned]->Width()) * 3], backdrop)
        << "the working area around it has the same index";
    form->SavePicture("clear.png");
    TPicture back;
    back.LoadFromFile("clear.png");
    TBitmap read;
    read.Assign(back.Graphic());
    EXPECT_EQ(read.TransparentIndex(), backdrop);
    EXPECT_EQ(RowsOf(&read), RowsOf(picture));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The dialog proposes the opened file's name with the angle, in its own format, listed first:
// told by the name's extension (of any letter case), or PNG when no format has that one.
TEST_F(ShowcaseSave, TheDialogProposesTheNameWithTheAngleInTheOpenedFormat) {
    RegisterPictureFormats(); // before the files are written
    WritePicture("source.bmp", 30, 20);
    TPicture picture;
    picture.LoadFromFile("source.bmp");
    for (const char* name : {"photo.png", "PHOTO.JPG", "photo.jfif"}) {
        const std::unique_ptr<TGraphic> graphic =
            TPicture::FindGraphicClassWithFileExt(fs::path(name).extension())->Create();
        graphic->Assign(picture.Graphic());
        graphic->SaveToFile(name);
    }
    fs::copy_file("photo.png", "shot.img"); // told by its content
    struct Case {
        const char* Opened;
        const char* Proposed;
        const char* FileType;
    };
    const Case cases[] = {
        {"plim256b.bmp", "plim256b-30.bmp", "Bitmaps"},
        {"photo.png", "photo-30.png", "PNG images"},
        {"PHOTO.JPG", "PHOTO-30.jpg", "JPEG images"},
        {"photo.jfif", "photo-30.jfif", "JPEG images"},
        {"shot.img", "shot-30.png", "PNG images"},
    };
    CreateForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Opened);
        form->OpenPicture(c.Opened);
        form->AngleBar->SetPosition(30);
        DialogDriver cancel(std::nullopt);
        form->SaveButton->Click();
        ASSERT_TRUE(cancel.seen());
        EXPECT_EQ(cancel.seen()->prefilled, c.Proposed);
        EXPECT_TRUE(cancel.seen()->filters.value(0).startsWith(c.FileType))
            << cancel.seen()->filters.join("|").toStdString();
        EXPECT_EQ(cancel.seen()->filters.size(), FilterTypes(GraphicFormatsFilter()).size());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ShowcaseSave, AFailedSaveSaysSoAndLeavesNoFileBehind) {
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
    ASSERT_EQ(errors.size(), 1u);
    // The cause is the system's, when the file layer knows it.
    const std::string full = (fs::current_path() / "full.bmp").string();
    EXPECT_EQ(errors[0].rfind("Cannot save " + full + ": ", 0), 0u) << errors[0];
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(".")) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"color1.pal", "plim256b.bmp"}));
}

} // namespace
