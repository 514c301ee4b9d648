/*
 * Builds a form from its resource and paints eight bands of colour into its picture. The binding
 * ties the resource's names to the form's fields and handlers, and the constructor hands it to
 * ReadFormResource. DrawFrame repaints the whole picture from a single shift value, so no state is
 * kept between frames.
 */
#include "HelloForm.h"

#include "platform/forms/TApplication.h"
#include "platform/graphics/TCanvas.h"
#include "platform/streaming/FormBinding.h"

using namespace ximage3;

THelloForm* HelloForm = nullptr;

namespace {

const TFormBinding binding = FormBinding<THelloForm>("THelloForm")
                                 .Field("Picture", &THelloForm::Picture)
                                 .Field("Button1", &THelloForm::Button1)
                                 .Method("FormCreate", &THelloForm::FormCreate)
                                 .Method("Button1Click", &THelloForm::Button1Click);

} // namespace

THelloForm::THelloForm(TComponent* AOwner) : TForm(AOwner) {
    ReadFormResource(binding);
}

void THelloForm::FormCreate(TObject*) {
    DrawFrame(0);
}

void THelloForm::Button1Click(TObject*) {
    for (int frame = 1; frame <= 25; ++frame) {
        // Shifts run from 10 to 250, so the last frame stops 6 short of the full cycle of 256.
        DrawFrame(frame * 10);
        Application->ProcessMessages();
    }
}

// Eight bands of colour, shifted along, with a caption on top.
void THelloForm::DrawFrame(int shift) {
    TCanvas* canvas = Picture->Canvas();
    const int w = Picture->Width();
    const int h = Picture->Height();
    for (int band = 0; band < 8; ++band) {
        // Wraps at 256: band 7 at shift 40 gives 264, hence 8.
        int v = (band * 32 + shift) % 256;
        canvas->Brush()->SetColor(
            RGB(static_cast<std::uint8_t>(v), 96, static_cast<std::uint8_t>(255 - v)));
        // Multiplying before dividing makes neighbouring bands share an edge, and the last one
        // ends exactly at h.
        canvas->FillRect({0, band * h / 8, w, (band + 1) * h / 8});
    }
    canvas->Brush()->SetColor(clWhite);
    canvas->Font()->SetColor(clBlack);
    canvas->TextOut(8, 8, "Hello from a form resource");
}
