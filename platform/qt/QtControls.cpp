// The Qt widget set: push buttons, labels, track bars, progress bars and check boxes, and the
// pieces of the controls unit.
#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/controls/detail/TWSButton.h"
#include "platform/controls/detail/TWSCheckBox.h"
#include "platform/controls/detail/TWSImage.h"
#include "platform/controls/detail/TWSLabel.h"
#include "platform/controls/detail/TWSProgressBar.h"
#include "platform/controls/detail/TWSTrackBar.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace ximage3 {

namespace {

// The caption the class library gave a label, kept on the widget: what it shows depends on
// whether the label has a control to focus.
const char* const kCaptionProperty = "ximage3Caption";

// A label without a control to focus shows no accelerator: its marks are dropped and "&&"
// becomes "&", as the accelerator's owner would show them.
QString WithoutMarks(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

void ShowLabelCaption(QLabel& label) {
    const QString caption = label.property(kCaptionProperty).toString();
    label.setText(label.buddy() ? caption : WithoutMarks(caption));
}

class QtButtonPiece final : public TWSButton {
public:
    TControlHandle* CreateButton(TButton& button) override;
};

class QtLabelPiece final : public TWSLabel {
public:
    TControlHandle* CreateLabel(TLabel& label) override;
    void SetFocusControl(TControlHandle* label, TControlHandle* control) override;
};

class QtTrackBarPiece final : public TWSTrackBar {
public:
    TControlHandle* CreateTrackBar(TTrackBar& bar) override;
    void SetTrackBarRange(TControlHandle* bar, const TTrackBarRange& range) override;
};

class QtProgressBarPiece final : public TWSProgressBar {
public:
    TControlHandle* CreateProgressBar(TProgressBar& bar) override;
    void SetProgressRange(TControlHandle* bar, const TProgressRange& range) override;
};

class QtCheckBoxPiece final : public TWSCheckBox {
public:
    TControlHandle* CreateCheckBox(TCheckBox& box) override;
    void SetChecked(TControlHandle* box, bool checked) override;
};

} // namespace

void AddControlPieces(QtWidgetSet& widgets) {
    widgets.AdoptPiece<TWSButton>(std::make_unique<QtButtonPiece>());
    widgets.AdoptPiece<TWSLabel>(std::make_unique<QtLabelPiece>());
    widgets.AdoptPiece<TWSTrackBar>(std::make_unique<QtTrackBarPiece>());
    widgets.AdoptPiece<TWSProgressBar>(std::make_unique<QtProgressBarPiece>());
    widgets.AdoptPiece<TWSCheckBox>(std::make_unique<QtCheckBoxPiece>());
    widgets.AdoptPiece<TWSImage>(MakeImagePiece());
}

TControlHandle* QtButtonPiece::CreateButton(TButton& button) {
    auto* widget = new QPushButton;
    widget->setAutoDefault(false);
    widget->setFocusPolicy(Qt::StrongFocus);
    // The connection ends with the widget, which the control destroys.
    QObject::connect(widget, &QPushButton::clicked, widget, [&button] { button.Click(); });
    return new TControlHandle{widget};
}

TControlHandle* QtLabelPiece::CreateLabel(TLabel&) {
    auto* widget = new QLabel;
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return new TControlHandle{widget};
}

TControlHandle* QtTrackBarPiece::CreateTrackBar(TTrackBar& bar) {
    auto* widget = new QSlider(Qt::Horizontal);
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setTickPosition(QSlider::TicksBelow);
    // The connection ends with the widget, which the control destroys.
    QObject::connect(widget, &QSlider::valueChanged, widget,
                     [&bar](int position) { bar.MovedByUser(position); });
    return new TControlHandle{widget};
}

TControlHandle* QtProgressBarPiece::CreateProgressBar(TProgressBar&) {
    auto* widget = new QProgressBar;
    widget->setOrientation(Qt::Horizontal);
    // The bar alone: the program says in words what it is doing.
    widget->setTextVisible(false);
    return new TControlHandle{widget};
}

void QtProgressBarPiece::SetProgressRange(TControlHandle* barHandle, const TProgressRange& range) {
    auto* bar = qobject_cast<QProgressBar*>(WidgetOf(barHandle));
    if (!bar) return;
    bar->setRange(range.Min, range.Max);
    bar->setValue(range.Position);
}

TControlHandle* QtCheckBoxPiece::CreateCheckBox(TCheckBox& box) {
    auto* widget = new QCheckBox;
    widget->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(widget, &QCheckBox::toggled, widget,
                     [&box](bool checked) { box.ToggledByUser(checked); });
    return new TControlHandle{widget};
}

bool QtWidgetSet::SetControlCaption(QWidget& widget, const std::string& caption) {
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(ToQString(caption)); // Qt reads "&" as the class library does
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setProperty(kCaptionProperty, ToQString(caption));
        ShowLabelCaption(*label);
        return true;
    }
    return false;
}

void QtLabelPiece::SetFocusControl(TControlHandle* labelHandle, TControlHandle* control) {
    auto* label = qobject_cast<QLabel*>(WidgetOf(labelHandle));
    if (!label) return;
    label->setBuddy(WidgetOf(control));
    ShowLabelCaption(*label);
}

void QtTrackBarPiece::SetTrackBarRange(TControlHandle* barHandle, const TTrackBarRange& range) {
    auto* slider = qobject_cast<QSlider*>(WidgetOf(barHandle));
    if (!slider) return;
    // The class library has settled the range already: the widget's own clamping on the way
    // must not come back as the user's move.
    const QSignalBlocker quiet(slider);
    slider->setRange(range.Min, range.Max);
    slider->setValue(range.Position);
    slider->setSingleStep(range.LineSize);
    slider->setPageStep(range.PageSize);
    slider->setTickInterval(range.Frequency);
    slider->setTickPosition(range.Frequency > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
}

void QtCheckBoxPiece::SetChecked(TControlHandle* boxHandle, bool checked) {
    auto* box = qobject_cast<QCheckBox*>(WidgetOf(boxHandle));
    if (!box) return;
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

} // namespace ximage3
