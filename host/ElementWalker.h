#pragma once
// The named elements of a control, by the names a script and a dump use: an element's
// objectName, and for the elements of a nested control "outer/inner" (`detDetail(2)/lblKeyword`).
// A widget of the system's own whose Qt property "namesItsParts" is true names its parts the
// same way (`udScrollAlerts/down`).
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class ElementWalker {
  public:
    using Element = std::pair<QString, QWidget*>;

    // Every named element below `control`, parents before children, in creation order. Qt's
    // internal parts (names starting "qt_") are not elements.
    static std::vector<Element> elements(QWidget* control);
    // The element with that path, or null.
    static QWidget* find(QWidget* control, const QString& path);
};
