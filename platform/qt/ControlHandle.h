// Private: the toolkit side of a control.
#pragma once

#include "platform/TControl.h"

#include <QPointer>
#include <QWidget>

struct TControlHandle {
    // Guarded: a parent widget's destruction takes its children's widgets with it.
    QPointer<QWidget> Widget;
};

// The control's widget; null for null or before the widget exists.
inline QWidget* WidgetOf(const TControl* control) {
    return control && control->Handle() ? control->Handle()->Widget.data() : nullptr;
}

inline QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}
