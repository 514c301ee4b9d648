// The demo's only window: the image control with the picture and the button that turns it.
#pragma once

#include "platform/controls/TButton.h"
#include "platform/forms/TForm.h"
#include "ximage3/ximage3.h"

using namespace ximage3;

class TForm1 : public TForm {
public: // published: set and bound by the form resource
    TXImage3* xmg = nullptr;
    TButton* Button1 = nullptr;
    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);

public:
    explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;

// The picture that set-up loads from the current directory.
inline constexpr const char* DemoPictureName = "plim256b.bmp";
// The animation: frames at 0, Step, 2 Step, ... while the angle is below the double nearest 2 pi.
inline constexpr double RotationStep = 0.261799;
inline constexpr double FullTurn = 6.283185307179586;
