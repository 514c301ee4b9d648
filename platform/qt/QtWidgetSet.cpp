// The Qt widget set: widgets of controls and the windows of forms.
#include "platform/qt/QtWidgetSet.h"

#include "platform/controls/TButton.h"
#include "platform/qt/ControlHandle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace {

// The window of a form: reports closes, moves and resizes back to the form.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) { setAutoFillBackground(true); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        form_.WindowClosed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Follow();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        Follow();
    }

private:
    void Follow() { form_.WindowMoved(x(), y(), width(), height()); }

    TForm& form_;
};

TControlHandle* HandleFor(QWidget* widget) {
    return new TControlHandle{widget};
}

} // namespace

QColor ToQColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TControlHandle* QtWidgetSet::CreateForm(TForm& form) {
    return HandleFor(new FormWidget(form));
}

TControlHandle* QtWidgetSet::CreateButton(TButton& button) {
    auto* widget = new QPushButton;
    widget->setAutoDefault(false);
    widget->setFocusPolicy(Qt::StrongFocus);
    // The connection ends with the widget, which the control destroys.
    QObject::connect(widget, &QPushButton::clicked, widget, [&button] { button.Click(); });
    return HandleFor(widget);
}

TControlHandle* QtWidgetSet::CreatePanel(TControl&) {
    return HandleFor(new QWidget);
}

void QtWidgetSet::DestroyWidget(TControlHandle* widget) {
    delete WidgetOf(widget);
    delete widget;
}

void QtWidgetSet::SetBounds(TControlHandle* widget, const TRect& r) {
    if (QWidget* w = WidgetOf(widget)) w->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void QtWidgetSet::SetVisible(TControlHandle* widget, bool visible) {
    if (QWidget* w = WidgetOf(widget)) w->setVisible(visible);
}

void QtWidgetSet::SetEnabled(TControlHandle* widget, bool enabled) {
    if (QWidget* w = WidgetOf(widget)) w->setEnabled(enabled);
}

void QtWidgetSet::SetCaption(TControlHandle* widget, const std::string& caption) {
    QWidget* w = WidgetOf(widget);
    if (!w) return;
    if (!SetControlCaption(*w, caption)) w->setWindowTitle(ToQString(caption));
}

void QtWidgetSet::SetParent(TControlHandle* widget, TControlHandle* parent) {
    if (QWidget* w = WidgetOf(widget)) w->setParent(WidgetOf(parent));
}

void QtWidgetSet::Invalidate(TControlHandle* widget) {
    if (QWidget* w = WidgetOf(widget)) w->update();
}

void QtWidgetSet::SetTabOrder(TControlHandle* first, TControlHandle* second) {
    QWidget::setTabOrder(WidgetOf(first), WidgetOf(second));
}

void QtWidgetSet::SetFocus(TControlHandle* widget) {
    if (QWidget* w = WidgetOf(widget)) w->setFocus(Qt::OtherFocusReason);
}

bool QtWidgetSet::Focused(TControlHandle* widget) {
    QWidget* w = WidgetOf(widget);
    return w && w->hasFocus();
}

void QtWidgetSet::SetFormBounds(TControlHandle* form, const TRect& r, bool fixedSize) {
    QWidget* w = WidgetOf(form);
    if (!w) return;
    w->move(r.Left, r.Top);
    if (fixedSize) {
        w->setFixedSize(r.Width(), r.Height());
    } else {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(r.Width(), r.Height());
    }
}

void QtWidgetSet::SetFormFlags(TControlHandle* form, TFormBorderStyle style, TBorderIcons icons) {
    QWidget* w = WidgetOf(form);
    if (!w) return;
    Qt::WindowFlags flags = Qt::Window;
    if (style == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style == bsSingle || style == bsDialog) flags |= Qt::MSWindowsFixedSizeDialogHint;
        if (icons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style != bsDialog) {
                if (icons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
                if (icons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
            }
            if (icons & biHelp) flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    if (w->windowFlags() == flags) return;
    bool shown = w->isVisible();
    w->setWindowFlags(flags); // hides the window
    if (shown) w->show();
}

void QtWidgetSet::SetFormColor(TControlHandle* form, TColor color) {
    if (QWidget* w = WidgetOf(form)) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, ToQColor(color));
        w->setPalette(palette);
    }
}

void QtWidgetSet::SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) {
    QWidget* w = WidgetOf(form);
    if (!w) return;
    w->setFont(ToQFont(font, true));
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    w->setPalette(palette);
}

TRect QtWidgetSet::FrameBounds(TControlHandle* form) {
    QWidget* w = WidgetOf(form);
    if (!w) return {};
    QRect frame = w->frameGeometry();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

std::optional<TRect> QtWidgetSet::ScreenArea(bool wholeDesktop) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    QRect area = wholeDesktop ? screen->virtualGeometry() : screen->geometry();
    return TRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void QtWidgetSet::RealizeForm(TControlHandle* form) {
    if (QWidget* w = WidgetOf(form)) w->winId();
}

void QtWidgetSet::ShowForm(TControlHandle* form) {
    QWidget* w = WidgetOf(form);
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
}

void QtWidgetSet::HideForm(TControlHandle* form) {
    if (QWidget* w = WidgetOf(form)) w->hide();
}

void QtWidgetSet::CloseForm(TControlHandle* form) {
    if (QWidget* w = WidgetOf(form)) w->close();
}
