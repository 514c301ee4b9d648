/*
 * Builds the sample form from its form resource. Static initialisers register the panel class and
 * build the table that ties resource names to members and handlers; the constructor passes that
 * table to the reader. The handlers then record who called them and what existed, for tests to
 * inspect.
 */
#include "SampleForm.h"

#include "platform/streaming/FormBinding.h"
#include "platform/widgetset/detail/WidgetSet.h"

using namespace ximage3;

TSampleForm* SampleForm = nullptr;

TTestPanel::TTestPanel(TComponent* AOwner) : TWinControl(AOwner) {
    WidgetCreated(RequireWidgetSet().CreatePanel(*this));
}

namespace {

const bool panelRegistered = (RegisterClass<TTestPanel>("TTestPanel"), true);

const TFormBinding binding = FormBinding<TSampleForm>("TSampleForm")
                                 .Field("Picture", &TSampleForm::Picture)
                                 .Field("Button1", &TSampleForm::Button1)
                                 .Field("Panel1", &TSampleForm::Panel1)
                                 .Field("Inner", &TSampleForm::Inner)
                                 .Method("FormCreate", &TSampleForm::FormCreate)
                                 .Method("Button1Click", &TSampleForm::Button1Click);

} // namespace

TSampleForm::TSampleForm(TComponent* AOwner) : TForm(AOwner) {
    (void)panelRegistered;
    ReadFormResource(binding);
}

void TSampleForm::FormCreate(TObject* Sender) {
    CreateSenders.push_back(Sender);
    // True only if the reader had filled all four pointers before this handler ran, so it checks
    // the order of reading and firing.
    ComponentsExistedAtCreate = Picture && Button1 && Panel1 && Inner;
}

void TSampleForm::Button1Click(TObject* Sender) {
    ClickSenders.push_back(Sender);
    if (OnButton1Click) OnButton1Click();
}
