// The example's form: a picture and a button that shifts its colours over 25 frames.
#pragma once

#include "platform/controls/TButton.h"
#include "platform/controls/TImage.h"
#include "platform/forms/TForm.h"

using namespace ximage3;

class THelloForm : public TForm {
public:
    explicit THelloForm(TComponent* AOwner);

    TImage* Picture = nullptr;
    TButton* Button1 = nullptr;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);

private:
    void DrawFrame(int shift);
};

extern THelloForm* HelloForm;
