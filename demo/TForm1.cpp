#include "demo/TForm1.h"

#include "platform/dialogs/TOpenDialog.h"
#include "platform/forms/TApplication.h"
#include "platform/streaming/FormBinding.h"
#include "raster/raster.h"

using namespace ximage3;

TForm1* Form1 = nullptr;

namespace {

const TFormBinding& Binding() {
    static const auto binding = FormBinding<TForm1>("TForm1")
                                    .Field("xmg", &TForm1::xmg)
                                    .Field("Button1", &TForm1::Button1)
                                    .Method("FormCreate", &TForm1::FormCreate)
                                    .Method("Button1Click", &TForm1::Button1Click);
    return binding;
}

} // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    ReadFormResource(Binding());
}

// Bitmap 2 holds the picture as read, bitmap 1 the picture in the middle of a 400 x 400
// area of index 0, and bitmap 0 receives each turned frame.
void TForm1::FormCreate(TObject* /*Sender*/) {
    // The button works once set-up has come through; a picture that fails to load leaves
    // it disabled, so a click can never reach the placeholder row tables.
    Button1->SetEnabled(false);
    ForceCurrentDirectory = true;
    xmg->SetHeight(400);
    xmg->SetWidth(400);
    TBitmap** bmps = xmg->Bmps;
    for (int i : {0, 1}) {
        bmps[i]->SetHeight(400);
        bmps[i]->SetWidth(400);
    }
    for (int i : {0, 1, 2}) bmps[i]->SetPixelFormat(pf8bit);

    bmps[2]->LoadFromFile(DemoPictureName);
    // The raster routines work on one byte a pixel: a picture of another depth is converted
    // (1 and 4 bits exactly, deeper ones to a palette of their own colours).
    bmps[2]->SetPixelFormat(pf8bit);

    bmps[1]->Assign(bmps[2]);
    bmps[0]->Assign(bmps[2]);
    xmg->ResizeBmp(0, 400, 400);
    xmg->ResizeBmp(1, 400, 400);
    ClearBmp(xmg->RowTables[0], 400, 400);
    ClearBmp(xmg->RowTables[1], 400, 400);
    bmps[1]->Canvas()->Draw(72, 72, bmps[2]);
    xmg->Canvas()->Draw(0, 0, bmps[1]);
    Button1->SetEnabled(true);
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    // Without a completed set-up there is no display picture and the row tables are
    // placeholders: nothing to turn.
    if (!xmg->DisplayBitmap()) return;
    for (double angle = 0.0; angle < FullTurn; angle += RotationStep) {
        RotateBmp(xmg->RowTables[1], xmg->RowTables[0], 400, 400, angle);
        xmg->Canvas()->Draw(0, 0, xmg->Bmps[0]);
        Application->ProcessMessages();
    }
}
