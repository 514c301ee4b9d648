// A window that shows what the demo leaves out: palette files and text at an angle.
#pragma once

#include "platform/TButton.h"
#include "platform/TForm.h"
#include "ximage3/ximage3.h"

class TShowcaseForm : public TForm {
public: // published
    TXImage3* xmg = nullptr;
    TButton* PaletteButton = nullptr;
    void FormCreate(TObject* Sender);
    void PaletteButtonClick(TObject* Sender);

public:
    explicit TShowcaseForm(TComponent* Owner);

    // The bitmap of the set that is shown, recoloured and written on.
    static constexpr int Shown = 1;
    static constexpr int Picture = 2;

private:
    void DrawLabels();
    void Present();
};

extern TShowcaseForm* ShowcaseForm;
