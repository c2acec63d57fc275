#pragma once
// The elements of the rule editor's form, created in one place: the definition list on the
// left with the three placeholder notes under it, the captioned fields in a column on the right
// and the buttons in a row at the bottom right. The design size is the starting layout; a
// larger control grows the list and the criteria box and widens the fields, keeping the
// buttons at the bottom right. Every element that takes part in Tab navigation carries its
// place in the order as the property "TabIndex".
#include <QRect>
#include <QSize>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/editor/LineBox.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kiv {

class GridView;
class SqlHighlighter;
class TextBox;

struct KIV_EXPORT EditorForm {
    // The design size: 10470 x 5145 twips.
    static QSize designSize();

    // Creates the elements as children of `owner` and gives `owner` the design size.
    explicit EditorForm(QWidget& owner);
    EditorForm(const EditorForm&) = delete;
    EditorForm& operator=(const EditorForm&) = delete;

    // Enables or disables every element a user can act on (list, fields and buttons).
    void setInputEnabled(bool enabled);
    // Places the elements for a control of `size`: the design layout, grown by what `size`
    // has beyond the design size (nothing shrinks below it).
    void arrange(QSize size);

    GridView* grdKIVResults = nullptr;
    QLabel* lblSeqnLabel = nullptr;
    QLabel* lblSeqn = nullptr;
    QLabel* lblAlertName = nullptr;
    LineBox* txtName = nullptr;
    QLabel* lblDescription = nullptr;
    TextBox* txtDescription = nullptr;
    QLabel* lblEnabled = nullptr;
    QRadioButton* optEnable = nullptr;   // "OptEnabled(1)"
    QRadioButton* optDisable = nullptr;  // "OptEnabled(2)"
    QButtonGroup* grpEnabled = nullptr;
    QLabel* lblType = nullptr;
    QComboBox* ComType = nullptr;
    LineBox* typeText = nullptr;  // the type box's text
    QLabel* lblCriteria = nullptr;
    TextBox* txtCriteria = nullptr;
    SqlHighlighter* criteriaHighlighter = nullptr;  // colours the criteria's T-SQL
    QLabel* lblRuleGroup = nullptr;
    LineBox* txtRuleGroup = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdTest = nullptr;  // "Test...": opens the rule test bench
    QLabel* lblID = nullptr;
    QLabel* lblUSERWill = nullptr;
    QLabel* lblUrlWill = nullptr;

  private:
    // How an element follows the control's extra width and height.
    struct Placement {
        QWidget* widget;
        QRect design;
        int moveX, growW;  // 0: not, 1: by the list's share of the extra width, 2: by the
                           // fields' share, 3: by all of it
        bool moveY, growH;
    };
    std::vector<Placement> placements_;
};

}  // namespace kiv
