// The showcase's Save Picture: the turned picture read back equal, and a failed save that says
// so and leaves no file behind.
#include "ShowcaseFixture.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/TPngImage.h"

#include <map>

using namespace showcase_test;

namespace {

class ShowcaseSave : public ShowcaseTest {};

// A file written, read back by the registered formats as a bitmap.
std::unique_ptr<TBitmap> ReadBack(const std::string& name) {
    TPicture file;
    file.LoadFromFile(name);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(file.Graphic());
    return bitmap;
}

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
    const std::unique_ptr<TBitmap> read = ReadBack("clear.png");
    EXPECT_EQ(read->TransparentIndex(), backdrop);
    EXPECT_EQ(RowsOf(read.get()), RowsOf(picture));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A picture of 256 colours of its own leaves no index for the backdrop: a mask, turned with it
// by the same RotateBmp, tells the picture from what lies around it, in the view and in the
// files written (transparent where the format can hold it, the background colour elsewhere),
// while the picture's indexes stay exact.
TEST_F(ShowcaseSave, APictureOfAllItsColoursIsToldFromTheBackdropByAMask) {
    RegisterPictureFormats();
    constexpr int W = 64, H = 48; // every index, 12 times
    {
        TBitmap full;
        full.SetPixelFormat(pf8bit);
        LOGPALETTE palette{0x300, 256, {}};
        for (int i = 0; i < 256; ++i)
            palette.palPalEntry[i] = {std::uint8_t(i), std::uint8_t(255 - i),
                                      std::uint8_t(i * 37 % 256), 0};
        full.SetPalette(CreatePalette(&palette));
        full.SetSize(W, H);
        for (int y = 0; y < H; ++y) {
            auto* row = static_cast<std::uint8_t*>(full.ScanLine(y));
            for (int x = 0; x < W; ++x) row[x] = std::uint8_t((x + W * y) * 5 % 256);
        }
        full.SaveToFile("full.bmp");
    }
    CreateForm();
    form->OpenPicture("full.bmp");
    ASSERT_EQ(form->BackdropIndex(), -1);
    ASSERT_NE(form->TurnedMask(), nullptr);
    TBitmap read;
    read.LoadFromFile("full.bmp");
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    EXPECT_EQ(RowsOf(picture), RowsOf(&read)) << "the picture's own indexes";
    EXPECT_EQ(picture->PaletteColors(), read.PaletteColors());

    // The mask is RotateBmp's turn of the picture's place in the working area.
    form->AngleBar->SetPosition(30);
    TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
    const int w = turned->Width(), h = turned->Height();
    Pixels place(std::size_t(w) * h, 0), expected(place.size(), 0);
    const int left = (w - W) / 2, top = (h - H) / 2;
    for (int y = top; y < top + H; ++y)
        std::fill_n(place.begin() + std::ptrdiff_t(h - 1 - y) * w + left, W, 1);
    std::vector<std::uint8_t*> src, dst;
    for (int r = 0; r < h; ++r)
        src.push_back(&place[std::size_t(r) * w]), dst.push_back(&expected[std::size_t(r) * w]);
    RotateBmp(src.data(), dst.data(), h, w, 30 * Pi / 180);
    TBitmap* mask = form->TurnedMask();
    ASSERT_EQ(mask->Width(), w);
    ASSERT_EQ(RowsOf(mask), expected);
    // Around the picture the turned bitmap keeps index 0, a colour of the picture's own.
    const Pixels indexes = Turned();
    std::size_t touched = 0;
    for (std::size_t i = 0; i < indexes.size(); ++i) touched += !expected[i] && indexes[i] != 0;
    EXPECT_EQ(touched, 0u);

    // The view: the background colour around the picture, the picture's colours on it.
    form->ActualSizeButton->Click();
    const TRect whole = form->WorkingAreaInView();
    const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto colours = read.PaletteColors();
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            const std::size_t i = std::size_t(h - 1 - y) * w + std::size_t(x);
            const TColor c = expected[i] ? colours[indexes[i]] : RGB(0x30, 0x30, 0x30);
            ASSERT_EQ(view.pixel(whole.Left + x, whole.Top + y),
                      qRgb(GetRValue(c), GetGValue(c), GetBValue(c)))
                << x << "," << y;
        }

    // The files: the mask's bounding box, 64 cos 30° + 48 sin 30° = 79.4 across and
    // 64 sin 30° + 48 cos 30° = 73.6 down.
    auto at = [&](const Pixels& rows, int x, int top) { // of the working area, from the top left
        return rows[std::size_t(h - 1 - top) * w + std::size_t(x)];
    };
    TRect box{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(expected, x, y))
                box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                       std::max(box.Bottom, y + 1)};
    EXPECT_NEAR(box.Width(), 80, 2);
    EXPECT_NEAR(box.Height(), 74, 2);
    // PNG and WebP: true colour, fully transparent around the picture.
    for (const char* name : {"turned.png", "turned.webp"}) {
        SCOPED_TRACE(name);
        form->SavePicture(name);
        TPicture file;
        file.LoadFromFile(name);
        const auto* image = dynamic_cast<const TImageGraphic*>(file.Graphic());
        ASSERT_NE(image, nullptr);
        const imaging::DecodedImage& back = image->Image();
        ASSERT_EQ(back.layout, imaging::Layout::Rgba32);
        const bool lossy = fs::path(name).extension() == ".webp";
        ASSERT_EQ(back.width, box.Width());
        ASSERT_EQ(back.height, box.Height());
        std::size_t wrong = 0;
        for (int y = 0; y < back.height; ++y)
            for (int x = 0; x < back.width; ++x) {
                const std::uint8_t* p = back.Row(y) + 4 * x;
                const bool inside = at(expected, box.Left + x, box.Top + y);
                const TColor c = colours[at(indexes, box.Left + x, box.Top + y)];
                // WebP is written lossy: its alpha exact, its colours those of the codec.
                const bool same =
                    lossy || (p[0] == GetRValue(c) && p[1] == GetGValue(c) && p[2] == GetBValue(c));
                wrong += inside ? p[3] != 255 || !same : p[3] != 0;
            }
        EXPECT_EQ(wrong, 0u);
    }
    // GIF: the least used colour merged into its nearest, its index the transparent one;
    // bitmap files: the background colour around the picture, in 24 bits.
    form->SavePicture("turned.gif");
    form->SavePicture("turned.bmp");
    TPicture gif;
    gif.LoadFromFile("turned.gif");
    TBitmap clear, flat;
    clear.Assign(gif.Graphic());
    flat.LoadFromFile("turned.bmp");
    ASSERT_EQ(clear.PixelFormat(), pf8bit);
    ASSERT_GE(clear.TransparentIndex(), 0);
    EXPECT_EQ(flat.PixelFormat(), pf24bit);
    for (TBitmap* back : {&clear, &flat}) {
        ASSERT_EQ(back->Width(), box.Width());
        ASSERT_EQ(back->Height(), box.Height());
    }
    const auto gifColours = clear.PaletteColors();
    std::set<int> merged;
    std::size_t wrong = 0;
    for (int y = 0; y < box.Height(); ++y) {
        const auto* indexed = static_cast<const std::uint8_t*>(clear.ScanLine(y));
        const auto* rgb = static_cast<const std::uint8_t*>(flat.ScanLine(y));
        for (int x = 0; x < box.Width(); ++x) {
            const bool inside = at(expected, box.Left + x, box.Top + y);
            const int index = at(indexes, box.Left + x, box.Top + y);
            const TColor c = inside ? colours[std::size_t(index)] : RGB(0x30, 0x30, 0x30);
            wrong += RGB(rgb[3 * x + 2], rgb[3 * x + 1], rgb[3 * x]) != c;
            if (!inside)
                wrong += indexed[x] != clear.TransparentIndex();
            else if (indexed[x] == clear.TransparentIndex() ||
                     gifColours[indexed[x]] != colours[std::size_t(index)])
                merged.insert(index);
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(merged.size(), 1u) << "one colour merged into another";

    // At 0° the file is the picture itself, bit for bit.
    form->AngleBar->SetPosition(0);
    form->SavePicture("plain.png");
    EXPECT_EQ(RowsOf(ReadBack("plain.png").get()), RowsOf(&read));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A picture's own fully transparent pixels, of a transparent index or of alpha, take the
// backdrop's index and show a checkerboard; what lies around the picture stays the background
// colour, and the file written holds them transparent again.
TEST_F(ShowcaseSave, APicturesOwnClearPixelsShowACheckerboard) {
    RegisterPictureFormats();
    constexpr int W = 40, H = 30; // clear left of x = 10
    {
        TBitmap indexed;
        indexed.SetPixelFormat(pf8bit);
        indexed.SetSize(W, H);
        for (int y = 0; y < H; ++y) {
            auto* row = static_cast<std::uint8_t*>(indexed.ScanLine(y));
            for (int x = 0; x < W; ++x) row[x] = std::uint8_t(x < 10 ? 7 : (x + y) % 5);
        }
        indexed.SetTransparentIndex(7);
        const auto gif = TPicture::FindGraphicClassWithFileExt("gif")->Create();
        gif->Assign(&indexed);
        gif->SaveToFile("clear.gif");
        imaging::DecodedImage rgba;
        rgba.width = W, rgba.height = H, rgba.layout = imaging::Layout::Rgba32;
        rgba.pixels.resize(rgba.Stride() * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = rgba.Row(y) + 4 * x;
                // Half transparent at x = 10: composed, not clear.
                p[0] = std::uint8_t(x * 6), p[1] = 200, p[2] = std::uint8_t(y * 8);
                p[3] = x < 10 ? 0 : x == 10 ? 128 : 255;
            }
        TPngImage png;
        png.SetImage(rgba);
        png.SaveToFile("alpha.png");
    }
    CreateForm();
    for (const char* name : {"clear.gif", "alpha.png"}) {
        SCOPED_TRACE(name);
        form->OpenPicture(name);
        form->ActualSizeButton->Click();
        form->AngleBar->SetPosition(0);
        ASSERT_TRUE(form->HasClearPixels());
        const int backdrop = form->BackdropIndex();
        ASSERT_GE(backdrop, 0);
        ASSERT_NE(form->TurnedMask(), nullptr);
        TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
        for (int y = 0; y < H; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(picture->ScanLine(y));
            for (int x = 0; x < W; ++x) ASSERT_EQ(row[x] == backdrop, x < 10) << x << "," << y;
        }
        // On screen: the checkerboard's squares under the clear pixels, the background colour
        // around the picture, the picture's colours elsewhere.
        const QImage view = WidgetOf(xmg)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const TRect whole = form->WorkingAreaInView();
        TBitmap* turned = xmg->Bmps[TShowcaseForm::Turned];
        TBitmap* mask = form->TurnedMask();
        auto rgb = [](TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
        const auto colours = picture->PaletteColors();
        std::map<QRgb, int> squares;
        for (int y = 0; y < turned->Height(); ++y) {
            const auto* row = static_cast<const std::uint8_t*>(turned->ScanLine(y));
            const auto* in = static_cast<const std::uint8_t*>(mask->ScanLine(y));
            for (int x = 0; x < turned->Width(); ++x) {
                const int vx = whole.Left + x, vy = whole.Top + y;
                const QRgb checker =
                    rgb((vx / 8 + vy / 8) % 2 ? RGB(0x58, 0x58, 0x58) : RGB(0x78, 0x78, 0x78));
                const QRgb expected = !in[x]               ? rgb(RGB(0x30, 0x30, 0x30))
                                      : row[x] == backdrop ? checker
                                                           : rgb(colours[row[x]]);
                ASSERT_EQ(view.pixel(vx, vy), expected) << x << "," << y;
                squares[expected] += in[x] && row[x] == backdrop;
            }
        }
        EXPECT_GT(squares[rgb(RGB(0x58, 0x58, 0x58))], 50) << "both greys of the checkerboard";
        EXPECT_GT(squares[rgb(RGB(0x78, 0x78, 0x78))], 50);
        // Written transparent again.
        form->SavePicture("written.png");
        const std::unique_ptr<TBitmap> read = ReadBack("written.png");
        EXPECT_EQ(read->TransparentIndex(), backdrop);
        EXPECT_EQ(RowsOf(read.get()), RowsOf(picture));
    }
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
