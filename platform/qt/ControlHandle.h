// Private: the toolkit side of a control, for the Qt widget set and the tests of the Qt side.
#pragma once

#include "platform/controls/TControl.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

namespace ximage3 {

struct TControlHandle {
    // Guarded: a parent widget's destruction takes its children's widgets with it.
    QPointer<QWidget> Widget;
};

// The widget behind a handle; null for null or once the widget has gone.
inline QWidget* WidgetOf(const TControlHandle* handle) {
    return handle ? handle->Widget.data() : nullptr;
}

// The control's widget; null for null or before the widget exists.
inline QWidget* WidgetOf(const TControl* control) {
    return control ? WidgetOf(control->Handle()) : nullptr;
}

inline QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace ximage3
