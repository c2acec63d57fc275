#pragma once
// The kinds of constituent control that Tab navigation tells apart, read from a widget's class.
#include <QFlags>

#include "kiv/KIVExport.h"

class QWidget;

namespace kiv {

enum class ControlKind : unsigned {
    Other = 0,             // anything else: labels, pictures, sliders, grids, nested controls
    TextBox = 0x01,        // QLineEdit, QTextEdit, QPlainTextEdit
    OptionButton = 0x02,   // QRadioButton
    CommandButton = 0x04,  // any other button except a check box
    CheckBox = 0x08,       // QCheckBox
    ListBox = 0x10,        // QListView, QListWidget
    ComboBox = 0x20,       // QComboBox
};
Q_DECLARE_FLAGS(ControlKinds, ControlKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlKinds)

// The six kinds a control that accepts every kind of target moves among.
inline constexpr ControlKinds kAllTabKinds = ControlKind::TextBox | ControlKind::OptionButton |
                                             ControlKind::CommandButton | ControlKind::CheckBox |
                                             ControlKind::ListBox | ControlKind::ComboBox;

// The kind of `widget`; a nested control of the system's own is Other, whatever it holds.
KIV_EXPORT ControlKind kindOf(const QWidget& widget);

}  // namespace kiv
