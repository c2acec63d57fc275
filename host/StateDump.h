#pragma once
// A control's state as the `dump` script line records it: its readable public properties and
// every named element with kind, visibility, enabled state, text, tooltip, geometry and value.
#include <QJsonObject>

#include "platform/ActiveControl.h"

class StateDump {
  public:
    // {"event": "Dump", "properties": {...}, "elements": {...}, "focus": NAME or null}
    static QJsonObject of(plat::ActiveControl& control);
    // The readable public properties, read by name; a property that fails to read is null.
    static QJsonObject properties(plat::ActiveControl& control);
    static QJsonObject element(QWidget& widget, QWidget& control);
    // "label", "button", "option", "checkbox", "textbox", "combobox", "updown", "slider",
    // "scrollbar", "grid", "menu", "frame", "control" or "picture".
    static QString kind(const QWidget& widget);
};
