// The manual's first program: a window made in code (no form resource, so that it builds with
// pkg-config as well as with CMake) holding a TXImage3 and a button. The control's two 8-bit
// bitmaps share a palette of its own; a click turns bitmap 1 into bitmap 0 in 25 frames with
// RotateBmp and shows each one.
#include "platform/controls/TButton.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/WinMain.h"
#include "raster/raster.h"
#include "ximage3/ximage3.h"

#include <cstdint>
#include <numbers>

using namespace ximage3;

class TFirstForm : public TForm {
public:
    explicit TFirstForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("First window");
        SetClientWidth(Side);
        SetClientHeight(Side + 40);
        SetPosition(poScreenCenter);

        // Controls belong to the form (it destroys them) and are shown in it (their parent).
        image_ = new TXImage3(this, 2);
        image_->SetParent(this);
        image_->SetBounds(0, 0, Side, Side);
        turn_ = new TButton(this);
        turn_->SetParent(this);
        turn_->SetBounds(Side / 2 - 40, Side + 8, 80, 25);
        turn_->SetCaption("&Turn"); // Alt+T
        turn_->OnClick = [this](TObject*) { Turn(); };

        DrawPicture();
    }

private:
    static constexpr int Side = 256;

    // Palette entry i: a blue-to-yellow ramp. Bitmap 1 gets rings of it, bitmap 0 is the
    // turned copy shown in the control.
    void DrawPicture() {
        for (int i = 0; i < 256; ++i) {
            image_->PalData[4 * i] = static_cast<std::uint8_t>(i);           // red
            image_->PalData[4 * i + 1] = static_cast<std::uint8_t>(i);       // green
            image_->PalData[4 * i + 2] = static_cast<std::uint8_t>(255 - i); // blue
        }
        for (int index : {0, 1}) {
            image_->AssignPalette(index);
            // A new palette means new pixel memory: ResizeBmp builds the row table anew.
            image_->ResizeBmp(index, Side, Side);
        }
        for (int row = 0; row < Side; ++row)
            for (int col = 0; col < Side; ++col) {
                const int dx = col - Side / 2;
                const int dy = row - Side / 2;
                const bool spoke = col > Side / 2 && dy > -6 && dy < 6;
                image_->RowTables[1][row][col] =
                    spoke ? 255 : static_cast<std::uint8_t>((dx * dx + dy * dy) / 16 % 256);
            }
        image_->Bmps[0]->Assign(image_->Bmps[1]);
        image_->ResizeBmp(0, Side, Side); // the copy's own pixel memory, its own row table
        image_->Canvas()->Draw(0, 0, image_->Bmps[0]);
    }

    void Turn() {
        for (int frame = 1; frame <= 25; ++frame) {
            const double angle = 2 * std::numbers::pi * frame / 25;
            RotateBmp(image_->RowTables[1], image_->RowTables[0], Side, Side, angle);
            image_->Canvas()->Draw(0, 0, image_->Bmps[0]);
            // Paints the frame and keeps the window answering while the loop runs.
            Application->ProcessMessages();
        }
    }

    TXImage3* image_ = nullptr;
    TButton* turn_ = nullptr;
};

TFirstForm* FirstForm = nullptr;

// The program's entry point: the library's main() installs the Qt widget set and the
// application object, then calls it.
int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->CreateForm(FirstForm);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
