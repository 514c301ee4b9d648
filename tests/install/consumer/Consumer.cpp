// A program of somebody else's, built against the installed package only: a form from its
// own form resource holding the control, the bitmap set and its row tables, the raster
// routines, a palette file, angled text. Exits with 0 when every check holds, 1 otherwise.
//
// The argument is the installed folder with the demo's picture and palette files.
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/WinMain.h"
#include "platform/graphics/TCanvas.h"
#include "platform/streaming/FormBinding.h"
#include "raster/raster.h"
#include "ximage3/ximage3.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace ximage3;

// The form whose resource fills it in: img and FormCreate are reached by the names given in
// Binding().
class TConsumerForm : public TForm {
public: // published
    TXImage3* img = nullptr;
    void FormCreate(TObject* Sender);

public:
    explicit TConsumerForm(TComponent* AOwner);
    // Set by FormCreate alone and not bound to the resource, so it tells WinMain whether the event
    // really ran.
    bool created = false;
};

// CreateForm is handed this pointer, and WinMain reaches the form through it afterwards.
TConsumerForm* ConsumerForm = nullptr;

namespace {

// Ties the names used in the form resource to the members. It is built on the first call and lives
// until the program ends, so the reference stays valid.
const TFormBinding& Binding() {
    static const auto binding = FormBinding<TConsumerForm>("TConsumerForm")
                                    .Field("img", &TConsumerForm::img)
                                    .Method("FormCreate", &TConsumerForm::FormCreate);
    return binding;
}

int failures = 0;

// Counts a failure and goes on, so one run reports as many faults as it can; the count decides the
// exit code.
void Check(bool condition, const std::string& what) {
    if (!condition) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

// A source pixel that no fill below produces: (row * 7 + column * 3) mod 251.
std::uint8_t Pattern(int row, int column) {
    // The result is at most 250, which leaves 255 free to mark pixels that were not written.
    return static_cast<std::uint8_t>((row * 7 + column * 3) % 251);
}

void CheckRowTables(TXImage3& image) {
    // Entry i: red i, green 255 - i, blue i / 2.
    for (int i = 0; i < 256; ++i) {
        // Four bytes an entry: red, green, blue, and a fourth that is left alone.
        image.PalData[4 * i] = static_cast<std::uint8_t>(i);
        image.PalData[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        image.PalData[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
    }
    // The palette is given before the resizing, so the canvas check further down also shows that
    // it survives ResizeBmp.
    image.AssignPalette(2);
    // 401 x 399 becomes 408 x 400; entry i is row i from the bottom.
    image.ResizeBmp(2, 401, 399);
    TBitmap* bitmap = image.Bmps[2];
    Check(bitmap->Width() == 408 && bitmap->Height() == 400,
          "ResizeBmp(2, 401, 399) gives 408 x 400, not " + std::to_string(bitmap->Width()) + " x " +
              std::to_string(bitmap->Height()));
    Check(bitmap->PixelFormat() == pf8bit, "the set's bitmaps have 8 bits a pixel");
    bool rowsMatch = true;
    for (int i = 0; i < bitmap->Height(); ++i)
        rowsMatch =
            rowsMatch && image.RowTables[2][i] == bitmap->ScanLine(bitmap->Height() - 1 - i);
    Check(rowsMatch, "RowTables[2][i] is scan line Height - 1 - i");

    // FillBmp takes the width before the height; ClearBmp and RotateBmp take the rows first.
    FillBmp(image.RowTables[2], 408, 400, 0x5A);
    bool filled = true;
    for (int r = 0; r < 400; ++r)
        for (int k = 0; k < 408; ++k) filled = filled && image.RowTables[2][r][k] == 0x5A;
    Check(filled, "FillBmp(408, 400, 0x5A) writes 0x5A into every pixel");
    // Entry 0x5A is 90: red 90, green 255 - 90 = 165, blue 45, which is RGB(0x5A, 0xA5, 0x2D). Two
    // opposite corners are read, so a fill that stopped short would show.
    Check(bitmap->Canvas()->Pixel(0, 0) == RGB(0x5A, 0xA5, 0x2D) &&
              bitmap->Canvas()->Pixel(407, 399) == RGB(0x5A, 0xA5, 0x2D),
          "the canvas shows palette entry 0x5A after FillBmp");

    ClearBmp(image.RowTables[2], 400, 408);
    bool cleared = true;
    for (int r = 0; r < 400; ++r)
        for (int k = 0; k < 408; ++k) cleared = cleared && image.RowTables[2][r][k] == 0;
    Check(cleared, "ClearBmp(400) zeroes every pixel");
}

void CheckRotation(TXImage3& image) {
    image.ResizeBmp(0, 400, 400);
    image.ResizeBmp(1, 400, 400);
    // Taken after both bitmaps have their size, so that the tables describe the rows now in use.
    std::uint8_t** src = image.RowTables[1];
    std::uint8_t** dst = image.RowTables[0];
    for (int r = 0; r < 400; ++r)
        for (int k = 0; k < 400; ++k) src[r][k] = Pattern(r, k);
    // 255 marks a destination pixel that the rotation leaves untouched.
    FillBmp(dst, 400, 400, 255);

    // A quarter turn about (200, 200): destination (r, k) takes source (399 - k, r + 1);
    // the top row's source lies outside, so it keeps its 255.
    RotateBmp(src, dst, 400, 400, 1.5707963267948966);
    // Mismatches are counted and reported once, instead of up to 160000 separate messages.
    int wrong = 0;
    for (int r = 0; r < 400; ++r)
        for (int k = 0; k < 400; ++k) {
            const std::uint8_t expected = r + 1 < 400 ? Pattern(399 - k, r + 1) : 255;
            if (dst[r][k] != expected) ++wrong;
        }
    Check(wrong == 0, "RotateBmp by pi/2: " + std::to_string(wrong) + " pixels wrong");
    // Two results with their source written out by hand: (10, 20) comes from (379, 11), where
    // (2653 + 33) mod 251 = 176. Row 399 is the top one and keeps its 255.
    Check(dst[10][20] == Pattern(379, 11) && dst[399][5] == 255,
          "RotateBmp by pi/2: pixels (10, 20) and (399, 5)");
}

void CheckPictureAndPalette(TXImage3& image, const std::string& assets) {
    TBitmap* picture = image.Bmps[2];
    // Caught here rather than in WinMain, so a picture that fails to load is named and the font
    // checks still run. The palette check is skipped.
    try {
        picture->LoadFromFile(assets + "/plim256b.bmp");
    } catch (const Exception& e) {
        Check(false, "the installed plim256b.bmp loads: " + e.Message);
        return;
    }
    Check(!picture->Empty() && picture->Width() > 0 && picture->Height() > 0 &&
              picture->PixelFormat() == pf8bit,
          "the installed picture is an 8-bit bitmap");

    std::ifstream file(assets + "/color1.pal", std::ios::binary);
    // Reads at most the table's own size. A missing or short file shows in gcount(), which must be
    // 256 * 4 = 1024.
    file.read(reinterpret_cast<char*>(image.PalData), sizeof image.PalData);
    Check(file.gcount() == 1024, "the installed color1.pal has 1024 bytes");
    image.AssignPalette(0);
    const auto colors = image.Bmps[0]->PaletteColors();
    bool same = true;
    for (int i = 0; i < 256; ++i)
        same = same && colors[i] == RGB(image.PalData[4 * i], image.PalData[4 * i + 1],
                                        image.PalData[4 * i + 2]);
    Check(same, "AssignPalette(0) gives bitmap 0 the 256 colours of color1.pal");
}

// The bounds start inside out, so the first inked pixel sets all four. Without ink they stay that
// way and right - left would overflow: test count before subtracting, as CheckFontAngle does.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, count = 0;
};

// White text on black, turned by SetFontAngle; where its ink lies.
Ink AngledText(TXImage3& image, int angle, int x, int y) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(240, 240);
    TCanvas* canvas = bitmap.Canvas();
    // No background is painted behind the letters, so bright pixels come from the text alone.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetName("DejaVu Sans");
    canvas->Font()->SetHeight(-24);
    canvas->Font()->SetColor(clWhite);
    // The angle comes after the other font settings and before TextOut, which draws with it.
    image.SetFontAngle(canvas, angle);
    canvas->TextOut(x, y, "Wiii");
    Ink ink;
    // The text is white, so red alone can stand for brightness; the faint edges of smoothed
    // letters, at 128 or less, do not count.
    for (int py = 0; py < 240; ++py)
        for (int px = 0; px < 240; ++px)
            if (GetRValue(canvas->Pixel(px, py)) > 128) {
                ink.left = std::min(ink.left, px), ink.right = std::max(ink.right, px);
                ink.top = std::min(ink.top, py), ink.bottom = std::max(ink.bottom, py);
                ++ink.count;
            }
    return ink;
}

void CheckFontAngle(TXImage3& image) {
    // One wide letter and three narrow ones make a line clearly longer than it is high, so its
    // direction can be read from the box of its ink.
    const Ink level = AngledText(image, 0, 20, 100);
    Check(level.count > 30 && level.right - level.left > level.bottom - level.top,
          "text at angle 0 is wider than tall");
    // 900 tenths are 90 degrees. The text starts at y = 200 and must rise from there, with one
    // pixel allowed below.
    const Ink up = AngledText(image, 900, 120, 200);
    Check(up.count > 30 && up.bottom - up.top > up.right - up.left && up.bottom <= 201,
          "text at 900 tenths of a degree runs upwards from its point");
}

} // namespace

// The members have their initial values before this body runs, so what the resource puts into img
// is not overwritten.
TConsumerForm::TConsumerForm(TComponent* AOwner) : TForm(AOwner) {
    ReadFormResource(Binding());
}

void TConsumerForm::FormCreate(TObject*) {
    created = true;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
    const std::string assets = cmdLine;
    try {
        // The application is initialized before the form is created.
        Application->Initialize();
        Application->CreateForm(ConsumerForm);
        Check(ConsumerForm->created, "OnCreate from the form resource ran");
        Check(ConsumerForm->img != nullptr, "the form resource made the TXImage3");
        // Everything below works on the control, so there is no going on without it.
        if (!ConsumerForm->img) return 1;
        TXImage3& formImage = *ConsumerForm->img;
        Check(formImage.BmpCount == TXImage3::DefaultBmpCount && formImage.Width() == 400,
              "the form's control: 3 bitmaps, 400 pixels wide");
        CheckRowTables(formImage);
        CheckRotation(formImage);

        // A separate set, so its picture and palette do not touch the form's control. It needs
        // three bitmaps because index 2 is used, and it is destroyed when the try block ends, also
        // by an exception.
        TXImage3 own(nullptr, 3); // a set made in code, without owner
        CheckPictureAndPalette(own, assets);
        CheckFontAngle(own);
    } catch (const Exception& e) {
        // An error of the library that no check caught counts as a failure, so the exit code is 1.
        Check(false, "unexpected exception: " + e.Message);
    }
    std::printf("%s\n", failures ? "consumer: checks failed" : "consumer: all checks passed");
    return failures ? 1 : 0;
}
