/*
 * Builds the widgets of an alert rule editor on a host widget: a list on the left, the fields of
 * one rule on the right, notes and buttons below. The constructor places everything at fixed
 * design coordinates, and only then looks the widgets up by object name to record their tab places
 * and their design rectangles. Later calls to arrange compute each position from those rectangles
 * and the new size, so the tables, the object names and the constructor must agree. The widgets
 * belong to the host, and the form keeps plain pointers to them.
 */
#include "EditorForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "kiv/editor/GridView.h"
#include "kiv/editor/LineBox.h"
#include "kiv/editor/SqlHighlighter.h"
#include "kiv/editor/TextBox.h"

namespace kiv {

namespace {

const QString kRuleGroupTip = QStringLiteral("Blank for desktop, any other value for web");

// Places in the Tab order, by element name. The rule group comes after the buttons.
struct TabStop {
    // Must equal the object name given in the constructor; a name that finds no widget is skipped
    // without notice.
    const char* name;
    int index;
};
constexpr TabStop kTabOrder[] = {
    {"grdKIVResults", 0}, {"txtName", 1},   {"txtDescription", 2}, {"OptEnabled(1)", 3},
    {"OptEnabled(2)", 4}, {"ComType", 5},   {"txtCriteria", 6},    {"cmdSave", 7},
    {"cmdNew", 8},        {"cmdDelete", 9}, {"cmdCancel", 10},     {"cmdTest", 11},
    {"txtRuleGroup", 20},
};

// How each element follows a control larger than the design size (see Placement): the list
// and the criteria box grow, the fields widen with the column they stand in, what stands under
// the list or the criteria moves down, the buttons keep to the bottom right.
struct Anchor {
    const char* name;
    // Both are indexes into the share table in arrange, not pixels: 0 nothing, 1 half the extra
    // width, 2 the remaining half, 3 all of it. Values outside 0 to 3 would read past that table.
    int moveX, growW;
    bool moveY, growH;
};
// A field with moveX 1 and growW 2 shifts by one half and widens by the other, so its right edge
// follows the host's. The list's growW 1 matches the captions' moveX 1, which keeps the gap
// between the two columns constant.
constexpr Anchor kAnchors[] = {
    {"grdKIVResults", 0, 1, false, true},  {"lblID", 0, 1, true, false},
    {"lblUSERWill", 0, 1, true, false},    {"lblUrlWill", 0, 1, true, false},
    {"lblSeqnLabel", 1, 0, false, false},  {"lblSeqn", 1, 0, false, false},
    {"lblAlertName", 1, 0, false, false},  {"txtName", 1, 2, false, false},
    {"lblDescription", 1, 0, false, false}, {"txtDescription", 1, 2, false, false},
    {"lblEnabled", 1, 0, false, false},    {"OptEnabled(1)", 1, 0, false, false},
    {"OptEnabled(2)", 1, 0, false, false}, {"lblType", 1, 0, false, false},
    {"ComType", 1, 0, false, false},       {"lblCriteria", 1, 0, false, false},
    {"txtCriteria", 1, 2, false, true},    {"lblRuleGroup", 1, 0, true, false},
    {"txtRuleGroup", 1, 2, true, false},   {"cmdSave", 3, 0, true, false},
    {"cmdNew", 3, 0, true, false},         {"cmdDelete", 3, 0, true, false},
    {"cmdCancel", 3, 0, true, false},      {"cmdTest", 3, 0, true, false},
};

// Column of captions (bold, right-aligned) and of fields, in pixels.
constexpr int kCaptionX = 432;
// Captions end at 432 + 84 = 516, six pixels before the fields begin.
constexpr int kCaptionWidth = 84;
constexpr int kFieldX = 522;
constexpr int kFieldWidth = 168;

// The host becomes the parent and so deletes the widget. The object name is what the tab and
// anchor tables search for.
template <class W>
W* make(QWidget& owner, const char* name, const QRect& geometry) {
    auto* w = new W(&owner);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// The caption's "&" shortcut only works once the caller has set a buddy, which takes the focus.
QLabel* caption(QWidget& owner, const char* name, const QString& text, int y) {
    auto* label = make<QLabel>(owner, name, QRect(kCaptionX, y, kCaptionWidth, 17));
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* note(QWidget& owner, const char* name, const QString& text, int y) {
    auto* label = make<QLabel>(owner, name, QRect(8, y, 440, 16));
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QRect field(int y, int height, int width = kFieldWidth) {
    return {kFieldX, y, width, height};
}

}  // namespace

// Shared by the constructor and arrange: the extra space is measured against the same size the
// coordinates were laid out for.
QSize EditorForm::designSize() {
    return {GridView::twipsToPixels(10470), GridView::twipsToPixels(5145)};
}

EditorForm::EditorForm(QWidget& owner) {
    owner.resize(designSize());

    grdKIVResults = make<GridView>(owner, "grdKIVResults", QRect(8, 8, 418, 268));

    lblSeqnLabel = caption(owner, "lblSeqnLabel", QStringLiteral("Seqn"), 8);
    lblSeqn = make<QLabel>(owner, "lblSeqn", field(8, 17, 80));
    lblSeqn->setTextFormat(Qt::PlainText);
    lblSeqnLabel->setBuddy(lblSeqn);

    lblAlertName = caption(owner, "lblAlertName", QStringLiteral("&Alert Name"), 32);
    txtName = make<LineBox>(owner, "txtName", field(30, 21));
    lblAlertName->setBuddy(txtName);
    txtName->setTypingLimit(20);

    lblDescription = caption(owner, "lblDescription", QStringLiteral("Descri&ption"), 57);
    txtDescription = make<TextBox>(owner, "txtDescription", field(56, 50));
    lblDescription->setBuddy(txtDescription);
    txtDescription->setMaxLength(255);

    lblEnabled = caption(owner, "lblEnabled", QStringLiteral("Enabled"), 112);
    optEnable = make<QRadioButton>(owner, "OptEnabled(1)", field(110, 21, 76));
    optEnable->setText(QStringLiteral("&Enable"));
    optDisable = make<QRadioButton>(owner, "OptEnabled(2)", QRect(kFieldX + 80, 110, 80, 21));
    optDisable->setText(QStringLiteral("D&isable"));
    lblEnabled->setBuddy(optEnable);
    // The group's ids 1 and 2 repeat the numbers in the object names, and the group lets only one
    // button be checked at a time.
    grpEnabled = new QButtonGroup(&owner);
    grpEnabled->addButton(optEnable, 1);
    grpEnabled->addButton(optDisable, 2);
    optEnable->setChecked(true);

    lblType = caption(owner, "lblType", QStringLiteral("T&ype"), 138);
    ComType = make<QComboBox>(owner, "ComType", field(136, 22, 110));
    ComType->setEditable(true);
    // Replaces the line edit that setEditable created; the combo box takes ownership of the new
    // one.
    typeText = new LineBox(ComType);
    ComType->setLineEdit(typeText);
    // Typed text stays in the edit field and is not added to the list when Enter is pressed.
    ComType->setInsertPolicy(QComboBox::NoInsert);
    typeText->setTypingLimit(9);  // the width of the stored type
    lblType->setBuddy(ComType);

    lblCriteria = caption(owner, "lblCriteria", QStringLiteral("C&riteria"), 163);
    txtCriteria = make<TextBox>(owner, "txtCriteria", field(162, 88));
    lblCriteria->setBuddy(txtCriteria);
    txtCriteria->setMaxLength(3072);
    // SQL reads best in a fixed-width font, at the form's size.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    // A font sized in pixels reports a point size of -1, which is not a valid size to set; the
    // fixed font then keeps its own.
    if (owner.font().pointSizeF() > 0) fixed.setPointSizeF(owner.font().pointSizeF());
    txtCriteria->setFont(fixed);
    txtCriteria->setLineWrapMode(QPlainTextEdit::NoWrap);
    criteriaHighlighter = new SqlHighlighter(txtCriteria->document());

    lblRuleGroup = caption(owner, "lblRuleGroup", QStringLiteral("Rule &Group"), 257);
    lblRuleGroup->setToolTip(kRuleGroupTip);
    txtRuleGroup = make<LineBox>(owner, "txtRuleGroup", field(255, 21));
    txtRuleGroup->setTypingLimit(20);
    txtRuleGroup->setToolTip(kRuleGroupTip);
    lblRuleGroup->setBuddy(txtRuleGroup);

    const char* const buttonNames[] = {"cmdSave", "cmdNew", "cmdDelete", "cmdCancel"};
    const QString buttonTexts[] = {QStringLiteral("&Save"), QStringLiteral("&New"),
                                   QStringLiteral("&Delete"), QStringLiteral("&Cancel")};
    // Addresses of the members, so that the loop can fill them; the three arrays must stay in the
    // same order.
    QPushButton** buttons[] = {&cmdSave, &cmdNew, &cmdDelete, &cmdCancel};
    // Each button is 52 wide with a gap of 4, so they start at 468, 524, 580 and 636. Without
    // auto-default, Enter in a field of a dialog does not press one of them.
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = make<QPushButton>(owner, buttonNames[i], QRect(468 + i * 56, 300, 52, 25));
        (*buttons[i])->setText(buttonTexts[i]);
        (*buttons[i])->setAutoDefault(false);
    }

    // The test bench's button, left of the row, where the notes' texts end before it.
    cmdTest = make<QPushButton>(owner, "cmdTest", QRect(412, 300, 52, 25));
    cmdTest->setText(QStringLiteral("&Test..."));
    cmdTest->setAutoDefault(false);

    lblID = note(owner, "lblID",
                 QStringLiteral("@id or {ID} will be replaced with the current iMIS ID."), 284);
    lblUSERWill = note(
        owner, "lblUSERWill",
        QStringLiteral("@user or {USER} will be replaced with the login of the current iMIS user"),
        302);
    lblUrlWill = note(owner, "lblUrlWill",
                      QStringLiteral("@url will be replaced with \"iMIS4.LBR\" for desktop or "
                                     "current URL for RiSE"),
                      320);

    // The notes' boxes reach under the test button; it stays in front of them.
    cmdTest->raise();

    // Runs after every widget exists, since the search goes by name. The place is only stored as a
    // property here; Qt's own focus chain is not changed.
    for (const TabStop& stop : kTabOrder)
        if (QWidget* w = owner.findChild<QWidget*>(QString::fromLatin1(stop.name)))
            w->setProperty("TabIndex", stop.index);
    // The geometry saved here is the base for every later arrange, so widgets must have their
    // final design position by now.
    for (const Anchor& a : kAnchors)
        if (QWidget* w = owner.findChild<QWidget*>(QString::fromLatin1(a.name)))
            placements_.push_back({w, w->geometry(), a.moveX, a.growW, a.moveY, a.growH});
}

// Starts from the saved design rectangles rather than the current ones, so repeated resizing adds
// up no drift. Below the design size the extra is clamped to 0 and the layout keeps its design
// positions.
void EditorForm::arrange(QSize size) {
    const QSize design = designSize();
    const int dx = std::max(0, size.width() - design.width());
    const int dy = std::max(0, size.height() - design.height());
    // The second half takes the odd pixel, so both halves always add up to dx: with dx = 101 the
    // shares are 0, 50, 51 and 101. A field then moves 50 and widens 51, and its right edge moves
    // 101, just as the buttons do.
    const int share[] = {0, dx / 2, dx - dx / 2, dx};
    for (const Placement& p : placements_) {
        QRect r = p.design;
        r.translate(share[p.moveX], p.moveY ? dy : 0);
        r.setWidth(r.width() + share[p.growW]);
        r.setHeight(r.height() + (p.growH ? dy : 0));
        p.widget->setGeometry(r);
    }
}

// Captions and notes are left as they are. Enabling turns on every listed widget, whatever its
// state was before, so a caller that wants one button disabled must set that again afterwards.
void EditorForm::setInputEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             grdKIVResults, txtName, txtDescription, optEnable, optDisable, ComType, txtCriteria,
             txtRuleGroup, cmdSave, cmdNew, cmdDelete, cmdCancel, cmdTest})
        w->setEnabled(enabled);
}

}  // namespace kiv
