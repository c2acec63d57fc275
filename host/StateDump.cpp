/*
 * Builds the "Dump" event, a JSON picture of a control and the elements inside it. of() gets paths
 * and widgets from ElementWalker, describes each widget through element(), and adds the control's
 * properties and the path that holds the focus. The widget's class decides its kind, text and
 * extra fields; widgets can also describe themselves through the Qt properties "elementKind",
 * "text" and "value".
 */
#include "StateDump.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTextEdit>
#include <QVariant>

#include "ElementWalker.h"
#include "EventLog.h"

namespace {

// The listed integer types are widened to 64 bits and written as numbers. Types not listed come
// out as text, which is empty when Qt cannot convert them to a string.
QJsonValue variantToJson(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return v.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble();
        default:
            return v.toString();
    }
}

// A caption as it shows: an access key's "&" is not shown, "&&" shows as "&".
QString shownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping the "&" and taking the next character unseen handles both cases: "&Save &&
        // close" gives "Save & close". An "&" at the very end has nothing after it and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

QString textOf(const QWidget& w) {
    // Qt treats "&" in a label as an access key only when the label has a buddy and is not rich
    // text; otherwise the text shows as it stands.
    if (auto* l = qobject_cast<const QLabel*>(&w))
        return l->buddy() && l->textFormat() != Qt::RichText ? shownCaption(l->text()) : l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(&w)) return shownCaption(b->text());
    if (auto* e = qobject_cast<const QLineEdit*>(&w)) return e->text();
    if (auto* t = qobject_cast<const QTextEdit*>(&w)) return t->toPlainText();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(&w)) return t->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(&w)) return c->currentText();
    if (auto* g = qobject_cast<const QGroupBox*>(&w)) return g->title();
    if (auto* m = qobject_cast<const QMenu*>(&w)) return m->title();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(&w)) return s->text();
    // A widget of the system's own may offer its text as a Qt property.
    const QVariant text = w.property("text");
    return text.isValid() ? text.toString() : QString();
}

}  // namespace

QString StateDump::kind(const QWidget& w) {
    // Tested first, so that a nested control is reported as "control" even if it has an
    // "elementKind" property.
    if (qobject_cast<const plat::ActiveControl*>(&w)) return QStringLiteral("control");
    // A widget of the system's own may name its kind as a Qt property.
    if (const QVariant own = w.property("elementKind"); own.isValid()) return own.toString();
    // Option buttons and check boxes are also QAbstractButtons, so they must be tested before the
    // general button.
    if (qobject_cast<const QRadioButton*>(&w)) return QStringLiteral("option");
    if (qobject_cast<const QCheckBox*>(&w)) return QStringLiteral("checkbox");
    if (qobject_cast<const QAbstractButton*>(&w)) return QStringLiteral("button");
    if (qobject_cast<const QLabel*>(&w)) return QStringLiteral("label");
    if (qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QTextEdit*>(&w) ||
        qobject_cast<const QPlainTextEdit*>(&w))
        return QStringLiteral("textbox");
    if (qobject_cast<const QComboBox*>(&w)) return QStringLiteral("combobox");
    if (qobject_cast<const QAbstractSpinBox*>(&w)) return QStringLiteral("updown");
    if (qobject_cast<const QSlider*>(&w)) return QStringLiteral("slider");
    if (qobject_cast<const QScrollBar*>(&w)) return QStringLiteral("scrollbar");
    if (qobject_cast<const QAbstractItemView*>(&w)) return QStringLiteral("grid");
    if (qobject_cast<const QMenu*>(&w)) return QStringLiteral("menu");
    // Labels, text edits and item views derive from QFrame as well, so this test has to come after
    // theirs. What is left counts as a picture.
    if (qobject_cast<const QGroupBox*>(&w) || qobject_cast<const QFrame*>(&w))
        return QStringLiteral("frame");
    return QStringLiteral("picture");
}

QJsonObject StateDump::properties(plat::ActiveControl& control) {
    QJsonObject props;
    for (const QString& name : control.propertyNames()) {
        // Reading a property runs the control's own code, which may throw. The name then stays in
        // the dump with null, and the remaining properties are still read.
        try {
            props.insert(name, EventLog::toJson(control.get(name)));
        } catch (const std::exception&) {
            props.insert(name, QJsonValue(QJsonValue::Null));
        }
    }
    return props;
}

QJsonObject StateDump::element(QWidget& w, QWidget& control) {
    // Positions are measured from the control's top left corner, however deep the element is
    // nested. mapTo() needs the control to be an ancestor of the widget or the widget itself.
    const QPoint at = w.mapTo(&control, QPoint(0, 0));
    // isVisibleTo() asks whether the element would show if the control did, so a hidden window
    // does not make everything look hidden. isEnabled() is also false when a parent is disabled.
    QJsonObject e{{"kind", kind(w)},
                  {"visible", w.isVisibleTo(&control)},
                  {"enabled", w.isEnabled()},
                  {"text", textOf(w)},
                  {"toolTip", w.toolTip()},
                  {"geometry", QJsonArray{at.x(), at.y(), w.width(), w.height()}}};
    // Checkable buttons report their checked state; other widgets, such as sliders, are asked for
    // a Qt property "value". Without one the field is left out.
    if (auto* option = qobject_cast<QAbstractButton*>(&w); option && option->isCheckable())
        e.insert("value", option->isChecked());
    else if (const QVariant value = w.property("value"); value.isValid())
        e.insert("value", variantToJson(value));
    if (auto* grid = qobject_cast<QAbstractItemView*>(&w); grid && grid->model()) {
        // A grid: its row count, current row (-1: none) and the text of every cell, row by row.
        const QAbstractItemModel& model = *grid->model();
        QJsonArray cells;
        // The counts are those of the model's top level, so children in a tree model are not
        // listed. The display role gives the text as the view shows it.
        for (int r = 0; r < model.rowCount(); ++r) {
            QJsonArray row;
            for (int c = 0; c < model.columnCount(); ++c)
                row.append(model.index(r, c).data(Qt::DisplayRole).toString());
            cells.append(row);
        }
        e.insert("rows", model.rowCount());
        e.insert("row", grid->currentIndex().row());
        e.insert("cells", cells);
        // The column names its header shows, when it shows one.
        if (auto* table = qobject_cast<QTableView*>(grid);
            table && !table->horizontalHeader()->isHidden()) {
            // The names follow the model's column order, the same as the texts within each row of
            // "cells".
            QJsonArray columns;
            for (int c = 0; c < model.columnCount(); ++c)
                columns.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            e.insert("columns", columns);
        }
    }
    // Only nested controls get their properties here; those of the outer control are added by
    // of().
    if (auto* nested = qobject_cast<plat::ActiveControl*>(&w))
        e.insert("properties", properties(*nested));
    return e;
}

QJsonObject StateDump::of(plat::ActiveControl& control) {
    const auto all = ElementWalker::elements(&control);
    QJsonObject elements;
    // The path is the key, so it has to be unique: a second element with the same path would
    // replace the first. The JSON object sorts its keys, so the order of the walk is not kept.
    for (const auto& [path, widget] : all) elements.insert(path, element(*widget, control));
    QJsonObject dump{{"event", "Dump"}};
    dump.insert("properties", properties(control));
    dump.insert("elements", elements);
    // The element holding the keyboard focus (the named element around an inner part of one).
    QJsonValue focus(QJsonValue::Null);
    // Climbs from the focused widget to the nearest one in the list. For an unlisted line edit
    // inside a listed combo box, the first step finds nothing and the second gives the combo box's
    // path. Reaching the control itself leaves the focus null.
    for (QWidget* w = control.focusWidget(); w && w != &control && focus.isNull();
         w = w->parentWidget())
        for (const auto& [path, widget] : all)
            if (widget == w) {
                focus = path;
                // This leaves only the inner loop; the outer one stops because focus is no longer
                // null.
                break;
            }
    dump.insert("focus", focus);
    return dump;
}
