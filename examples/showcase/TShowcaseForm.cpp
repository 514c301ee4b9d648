#include "examples/showcase/TShowcaseForm.h"

#include "platform/FormBinding.h"
#include "platform/TApplication.h"
#include "platform/TOpenDialog.h"
#include "platform/WinMain.h"
#include "raster/raster.h"

TShowcaseForm* ShowcaseForm = nullptr;

namespace {

const TFormBinding& Binding() {
    static const auto binding =
        FormBinding<TShowcaseForm>("TShowcaseForm")
            .Field("xmg", &TShowcaseForm::xmg)
            .Field("PaletteButton", &TShowcaseForm::PaletteButton)
            .Method("FormCreate", &TShowcaseForm::FormCreate)
            .Method("PaletteButtonClick", &TShowcaseForm::PaletteButtonClick);
    return binding;
}

} // namespace

TShowcaseForm::TShowcaseForm(TComponent* Owner) : TForm(Owner) {
    ReadFormResource(Binding());
}

// The picture in the middle of a 400 x 400 bitmap, with text along its four sides.
void TShowcaseForm::FormCreate(TObject* /*Sender*/) {
    PaletteButton->SetEnabled(false);
    ForceCurrentDirectory = true;
    TBitmap* picture = xmg->Bmps[Picture];
    TBitmap* shown = xmg->Bmps[Shown];
    picture->LoadFromFile("plim256b.bmp");
    picture->SetPixelFormat(pf8bit);
    shown->Assign(picture);
    xmg->ResizeBmp(Shown, 400, 400);
    ClearBmp(xmg->RowTables[Shown], 400, 400);
    shown->Canvas()->Draw(72, 72, picture);
    DrawLabels();
    Present();
    PaletteButton->SetEnabled(true);
}

void TShowcaseForm::DrawLabels() {
    TCanvas* canvas = xmg->Bmps[Shown]->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetName("DejaVu Sans");
    canvas->Font()->SetHeight(-20);
    canvas->Font()->SetStyle(fsBold);
    canvas->Font()->SetColor(clWhite);
    const struct {
        int angle, x, y;
        const char* text;
    } labels[] = {
        {0, 92, 30, "0\u00B0: level text"},
        {900, 30, 318, "900: bottom to top"},
        {-900, 370, 82, "-900: top to bottom"},
        {1800, 318, 370, "1800: upside down"},
        {450, 8, 64, "450"},
    };
    for (const auto& label : labels) {
        xmg->SetFontAngle(canvas, label.angle);
        canvas->TextOut(label.x, label.y, label.text);
    }
}

void TShowcaseForm::Present() {
    xmg->Canvas()->Draw(0, 0, xmg->Bmps[Shown]);
}

// A palette file gives the picture, text included, new colours: the indexes stay, their
// colours change. The palette replaces the pixel memory, so the row table is rebuilt.
void TShowcaseForm::PaletteButtonClick(TObject* /*Sender*/) {
    if (!xmg->DisplayBitmap()) return;
    xmg->LoadPalette();
    xmg->AssignPalette(Shown);
    xmg->ResizeBmp(Shown, xmg->Bmps[Shown]->Width(), xmg->Bmps[Shown]->Height());
    Present();
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->CreateForm(ShowcaseForm);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
