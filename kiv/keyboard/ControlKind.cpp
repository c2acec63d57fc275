/*
 * Sorts a widget into one kind by a chain of class casts in which the first match decides.
 */
#include "ControlKind.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "platform/ActiveControl.h"

namespace kiv {

ControlKind kindOf(const QWidget& w) {
    // Tested first, so that a nested control is Other even if it also derives from a class tested
    // below.
    if (qobject_cast<const plat::ActiveControl*>(&w)) return ControlKind::Other;
    if (qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QTextEdit*>(&w) ||
        qobject_cast<const QPlainTextEdit*>(&w))
        return ControlKind::TextBox;
    if (qobject_cast<const QRadioButton*>(&w)) return ControlKind::OptionButton;
    if (qobject_cast<const QCheckBox*>(&w)) return ControlKind::CheckBox;
    // QRadioButton and QCheckBox derive from QAbstractButton too, so their tests must come before
    // this one.
    if (qobject_cast<const QAbstractButton*>(&w)) return ControlKind::CommandButton;
    if (qobject_cast<const QListView*>(&w)) return ControlKind::ListBox;
    if (qobject_cast<const QComboBox*>(&w)) return ControlKind::ComboBox;
    return ControlKind::Other;
}

}  // namespace kiv
