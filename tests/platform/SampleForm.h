// A form read from the test resource resources/TSampleForm.dfm.
#pragma once

#include "platform/controls/TButton.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TWinControl.h"
#include "platform/forms/TForm.h"

#include <vector>

using namespace ximage3;

// A container control of the tests' own, registered as "TTestPanel".
class TTestPanel : public TWinControl {
public:
    explicit TTestPanel(TComponent* AOwner);
};

class TSampleForm : public TForm {
public:
    explicit TSampleForm(TComponent* AOwner);

    TImage* Picture = nullptr;
    TButton* Button1 = nullptr;
    TTestPanel* Panel1 = nullptr;
    TButton* Inner = nullptr;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);

    // What the handlers saw.
    std::vector<TObject*> CreateSenders;
    std::vector<TObject*> ClickSenders;
    // Components that existed when OnCreate ran.
    bool ComponentsExistedAtCreate = false;
    // Set by a test: runs inside Button1Click.
    std::function<void()> OnButton1Click;
};

extern TSampleForm* SampleForm;
