#include "platform/TButton.h"

#include "platform/TApplication.h"
#include "platform/qt/ControlHandle.h"

#include <QPushButton>

namespace {

// Found by the form reader under this name (it registers the class too, in case this
// object is left out of a link).
[[maybe_unused]] const bool registered = (RegisterClass<TButton>("TButton"), true);

} // namespace

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    auto* button = new QPushButton;
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    Handle()->Widget = button;
    // The connection ends with the widget, which this control destroys.
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
    WidgetCreated();
}

void TButton::Click() {
    if (Application) {
        Application->Dispatch(this, OnClick, this);
    } else if (OnClick) {
        OnClick(this);
    }
}

void TButton::ApplyCaption() {
    // Qt reads "&" as the accelerator mark, as the class library does.
    if (auto* button = static_cast<QPushButton*>(WidgetOf(this)))
        button->setText(ToQString(Caption()));
}

bool TButton::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    static const PropertyTable<TButton> table{
        {"Caption", [](TButton& b, R r) { b.SetCaption(r.String()); }},
        {"OnClick", [](TButton& b, R r) { b.OnClick = r.Method(); }},
    };
    return table.Apply(*this, r) || TWinControl::ReadProperty(r);
}
