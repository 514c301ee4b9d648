// The demo against pictures that are missing, broken or not what it expects.
#include "DemoFixture.h"
#include "platform/bmp/BmpImage.h"
#include "platform/graphics/TCanvas.h"

#include <fstream>

using namespace ximage3;

namespace {

// After a failed set-up: no display picture, the button disabled, a click harmless.
void ExpectHarmlessAfterFailedSetUp() {
    TXImage3* xmg = Form1->xmg;
    EXPECT_EQ(xmg->DisplayBitmap(), nullptr);
    EXPECT_FALSE(Form1->Button1->Enabled());
    // The failure must come late enough, or be handled so, that bitmap 0 still exists at its
    // working size and depth; only the display picture is absent.
    EXPECT_EQ(xmg->Bmps[0]->Width(), 400);
    EXPECT_EQ(xmg->Bmps[0]->PixelFormat(), pf8bit);
    Form1->Button1->Click(); // even from the program: nothing happens
    EXPECT_EQ(xmg->DisplayBitmap(), nullptr);
    // The image area shows the form's background.
    EXPECT_EQ(DemoTest::Screen().pixel(200, 200), ToQRgb(ColorToRGB(clBtnFace)));
}

TEST_F(DemoTest, MissingPictureShowsTheErrorBoxBeforeTheWindow) {
    std::string text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // Starts as true so that the check below fails if the handler never runs.
    bool windowVisible = true;
    // The handler has to be registered before the form is created, because the error box holds up
    // CreateForm until it is closed. The locals captured by reference are still alive then.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text().toStdString();
        title = box->windowTitle().toStdString();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        // Form1 or its widget may not exist yet while the box is up, so both are tested before
        // visibility is asked for.
        windowVisible = Form1 && WidgetOf(Form1) && WidgetOf(Form1)->isVisible();
        box->accept();
    });
    Application->CreateForm(Form1); // the real error box, no OnException
    // The box text ends in a full stop, while the exception's own message, as the next test
    // collects it, has none.
    EXPECT_EQ(text, "Cannot open file plim256b.bmp.");
    EXPECT_EQ(title, Application->Title());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_FALSE(windowVisible);
    ASSERT_NE(Form1, nullptr) << "form creation completes";
    ExpectHarmlessAfterFailedSetUp();
}

TEST_F(DemoTest, UnusablePicturesGiveTheirMessage) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"a folder of that name", [] { fs::create_directory(DemoPictureName); },
         "Cannot open file plim256b.bmp"},
        {"not a bitmap", [] { std::ofstream(DemoPictureName) << "hello"; },
         "Bitmap image is not valid"},
        {"an empty file", [] { std::ofstream{DemoPictureName}; }, "Bitmap image is not valid"},
        {"truncated pixel data",
         [] {
             // The copy is cut to its first 20000 bytes, so the file still begins as a real bitmap
             // and only its tail is lost.
             CopyDemoPicture();
             fs::resize_file(DemoPictureName, 20000);
         },
         "Bitmap image is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, whether folder or file; copy_file, for one, fails if
        // its target already exists.
        fs::remove_all(DemoPictureName);
        c.make();
        errors.clear();
        CreateForm();
        // Stops the test here when nothing was collected, since errors[0] would then be out of
        // range.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        ExpectHarmlessAfterFailedSetUp();
        // Each case needs a fresh form and application. The form goes first, and a new application
        // is left in place for the next CreateForm and for TearDown.
        delete Form1;
        Form1 = nullptr;
        delete Application;
        Application = new TApplication(nullptr);
    }
}

// Writes a picture of the given depth and size with a recognisable pattern.
void WritePicture(int bits, int width, int height) {
    bmp::BmpImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = static_cast<std::uint16_t>(bits);
    image.stride = bmp::RowStride(width, image.bitsPerPixel);
    // Depths up to 8 bits get a full palette of 2, 16 or 256 entries. The casts wrap modulo 256,
    // so i = 7 gives 259 - 256 = 3 in the first field; as 37 is odd, no two entries share that
    // value.
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            image.colors.push_back(
                {std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * 11), 0});
    if (bits == 32) image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
    image.pixels.resize(std::size_t(image.stride) * std::size_t(height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = std::uint8_t(i * 7 + i / 13);
    // Keep the bits after each row's last pixel zero, as a file must have them.
    const std::size_t used = (std::size_t(width) * std::size_t(bits) + 7) / 8;
    // Clears the padding between the used bytes and the stride: 100 pixels of 4 bits use 50 bytes
    // of a 52-byte row, so two are zeroed.
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = image.pixels.data() + std::size_t(r) * image.stride;
        std::fill(row + used, row + image.stride, 0);
        // Leftmost pixels sit in the high bits, so the mask drops the low ones. A 1-bit row of 5
        // pixels has one used byte and 3 spare bits, and keeps the top five; rows ending on a byte
        // boundary skip this.
        if (int spare = int(used * 8 - std::size_t(width) * std::size_t(bits)))
            row[used - 1] = std::uint8_t(row[used - 1] & (0xFF << spare));
    }
    bmp::WriteBmpFile(DemoPictureName, image);
}

TEST_F(DemoTest, PicturesOfOtherDepthsAndSizesGiveAWorkingDemo) {
    struct Case {
        int bits, width, height;
    } cases[] = {{1, 64, 64},    {4, 100, 50},  {8, 1, 1},
                 {24, 300, 200}, {32, 129, 77}, {8, 600, 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        fs::remove_all(DemoPictureName);
        WritePicture(c.bits, c.width, c.height);
        errors.clear();
        // Frames pile up in the fixture, so without this the count of 25 would hold for the first
        // case only.
        frames.clear();
        CreateForm();
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
        TXImage3* xmg = Form1->xmg;
        ASSERT_NE(xmg->DisplayBitmap(), nullptr);
        EXPECT_EQ(xmg->Bmps[2]->PixelFormat(), pf8bit);
        EXPECT_EQ(xmg->Bmps[0]->Width(), 400);
        EXPECT_EQ(xmg->Bmps[1]->Height(), 400);
        // The picture's top-left pixel lands at (72, 72) of bitmap 1, in its colour.
        TBitmap picture;
        picture.LoadFromFile(DemoPictureName);
        // The same position serves every size, from the 1 x 1 picture to the 600 x 450 one that is
        // larger than the bitmap.
        const TColor shown = xmg->Bmps[1]->Canvas()->Pixel(72, 72),
                     stored = picture.Canvas()->Pixel(0, 0);
        if (c.bits <= 8) {
            EXPECT_EQ(shown, stored); // indexes and colours kept exactly
        } else {                      // reduced to a palette of the picture's own colours
            EXPECT_NEAR(GetRValue(shown), GetRValue(stored), 24);
            EXPECT_NEAR(GetGValue(shown), GetGValue(stored), 24);
            EXPECT_NEAR(GetBValue(shown), GetBValue(stored), 24);
        }
        // Hooks the canvas of this case's form, so it is repeated for each new form, and comes
        // after set-up so that only the click's frames are counted.
        RecordFrames();
        // Must be computed before the click, because it starts from copies of bitmaps 0 and 1 as
        // they are now and the click redraws bitmap 0.
        const auto expected = ExpectedFrames();
        Form1->Button1->Click();
        ASSERT_EQ(frames.size(), 25u);
        EXPECT_TRUE(frames[24] == expected[24]);
        delete Form1;
        Form1 = nullptr;
        delete Application;
        Application = new TApplication(nullptr);
    }
}

} // namespace
