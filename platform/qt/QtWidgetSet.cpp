// The Qt widget set: what every widget takes.
#include "platform/qt/QtWidgetSet.h"

#include "platform/qt/ControlHandle.h"

namespace ximage3 {

namespace {

// The caller receives both the handle and its widget; DestroyWidget frees the two together.
TControlHandle* HandleFor(QWidget* widget) {
    return new TControlHandle{widget};
}

} // namespace

QColor ToQColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TControlHandle* QtWidgetSet::CreatePanel(TControl&) {
    return HandleFor(new QWidget);
}

void QtWidgetSet::DestroyWidget(TControlHandle* widget) {
    // The widget goes first because it is reached through the handle. If its Qt parent has already
    // deleted it, WidgetOf gives null and only the handle is left to free.
    delete WidgetOf(widget);
    delete widget;
}

void QtWidgetSet::SetBounds(TControlHandle* widget, const TRect& r) {
    // A widget can vanish before its handle, when the program deletes the widget around it; the
    // call is then dropped, as in the methods below.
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
    // A widget that SetControlCaption does not take on gets the text as its window title.
    if (!SetControlCaption(*w, caption)) w->setWindowTitle(ToQString(caption));
}

void QtWidgetSet::SetParent(TControlHandle* widget, TControlHandle* parent) {
    // Qt hides a widget when its parent changes, so it has to be shown again afterwards.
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

} // namespace ximage3
