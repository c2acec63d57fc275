/*
 * Walks the widget tree depth first and lists each named widget under its path. The prefix grows
 * only at nested controls and at widgets that name their parts; other containers pass theirs on
 * unchanged.
 */
#include "ElementWalker.h"

#include <QSet>

#include "platform/ActiveControl.h"

namespace {

void walk(QWidget* parent, const QString& prefix, std::vector<ElementWalker::Element>& out,
          QSet<QString>& seen) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) continue;
        const QString name = widget->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            const QString path = prefix + name;
            // The first widget with a path keeps it. A later one with the same path is not listed,
            // but its children are still visited.
            if (!seen.contains(path)) {
                seen.insert(path);
                out.emplace_back(path, widget);
            }
            // A nested control's elements, and the parts of a composite widget, are named
            // through it.
            if (qobject_cast<plat::ActiveControl*>(widget) ||
                widget->property("namesItsParts").toBool()) {
                walk(widget, path + QLatin1Char('/'), out, seen);
                continue;
            }
        }
        // Also reached for unnamed and "qt_" widgets: a button inside an unnamed frame is listed
        // as if the frame were not there.
        walk(widget, prefix, out, seen);
    }
}

}  // namespace

std::vector<ElementWalker::Element> ElementWalker::elements(QWidget* control) {
    std::vector<Element> out;
    QSet<QString> seen;
    if (control) walk(control, QString(), out, seen);
    return out;
}

QWidget* ElementWalker::find(QWidget* control, const QString& path) {
    for (const Element& e : elements(control))
        if (e.first == path) return e.second;
    return nullptr;
}
