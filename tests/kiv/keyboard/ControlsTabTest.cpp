// Tab and Shift+Tab in the controls of KIV: the panel always lands on Refresh, the icon preview
// never moves the focus, the editor cycles through its four text boxes.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "KeyboardFixture.h"
#include "kiv/editor/TextBox.h"
#include "kiv/editor/ctlEditKIV.h"
#include "kiv/panel/IconPictureBox.h"
#include "kiv/panel/UpDownControl.h"
#include "kiv/panel/ctlKIV.h"
#include "kiv/preview/ctlPreviewImages.h"
#include "kivdetail/item/ctlAlertDetail.h"
#include "support/PanelElements.h"

namespace {

using namespace keyboardtest;
using namespace test;

// Sends real key clicks into the panel, the icon preview and the editor once each is shown and
// active, then reads where QApplication says the focus is. The panel and preview tests run this
// whole key list through press(), while the editor tests go through EditorTab::expectMove, which
// finds widgets by object name. activate() has to succeed first, because a widget gets the focus
// only in the active window. The recorded desktop services are created before the control, so a
// failure it reports can be read back as a message.
const Keys kAllKeys[] = {kTab, kShiftTab, kShiftTabAsTab, kCtrlTab, kCtrlShiftTab, kAltTab};

TEST(PanelTab, EveryTabKeyFromAnywhereLandsOnRefresh) {
    plat::RecordingDesktopServices desk;
    kiv::ctlKIV panel;
    ASSERT_TRUE(activate(panel));
    QWidget* starts[] = {refreshButton(panel), detail(panel, 2),      fixedTextLabel(panel),
                         moreLabel(panel),     scrollAlerts(panel), alertIcon(panel, 0)};
    // The focus is set anew before each key, since the key before it has left the focus on
    // Refresh.
    for (QWidget* start : starts) {
        for (const Keys& keys : kAllKeys) {
            press(*start, keys);
            EXPECT_EQ(QApplication::focusWidget(), refreshButton(panel))
                << keys.name << " from " << start->objectName().toStdString();
        }
    }
    // The focus could land correctly after a reported failure, so the absence of messages is
    // checked separately.
    EXPECT_TRUE(desk.messageTexts().empty());
}

TEST(PreviewTab, NoTabKeyMovesTheFocusOrThePage) {
    plat::RecordingDesktopServices desk;
    kiv::ctlPreviewImages preview;
    ASSERT_TRUE(activate(preview));
    QSlider* slider = preview.pictureNumSlider();
    // A page other than the first leaves room to notice a change in the backward direction too.
    slider->setValue(3);
    for (const Keys& keys : kAllKeys) {
        press(*slider, keys);
        EXPECT_EQ(QApplication::focusWidget(), slider) << keys.name;
        EXPECT_EQ(slider->value(), 3) << keys.name;
    }
    EXPECT_TRUE(desk.messageTexts().empty());
}

// The editor moves among its four text boxes only, from wherever the focus is.
class EditorTab : public ::testing::Test {
  protected:
    // A failed assertion here ends the test before its body runs, so no key is sent to an inactive
    // window.
    void SetUp() override { ASSERT_TRUE(activate(editor)); }
    QWidget& at(const char* name) {
        auto* w = editor.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return *w;
    }
    // Presses the keys in `from` and checks where the focus went (null `to`: it stayed).
    void expectMove(const char* from, const Keys& keys, const char* to) {
        QWidget& start = at(from);
        start.setFocus(Qt::OtherFocusReason);
        // Read back instead of taken as `start`, because a widget with a focus proxy hands the
        // focus on; "it stayed" is measured against the real holder.
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, keys.key, keys.modifiers);
        if (to)
            EXPECT_EQ(QApplication::focusWidget(), &at(to)) << keys.name << " from " << from;
        else
            EXPECT_EQ(QApplication::focusWidget(), before) << keys.name << " from " << from;
    }

    // Declared before the editor, so it exists when the editor is built and is destroyed after it.
    plat::RecordingDesktopServices desk;
    kiv::ctlEditKIV editor;
};

// Elements that are not text boxes show their place in the tab order by both neighbours: ComType
// goes on to txtCriteria and back to txtDescription, so it lies between them. Wrapping backwards
// works from txtName, itself a text box, but not from the results grid in front of it.
// Ctrl+Shift+Tab goes forwards: only Shift by itself reverses the direction.
TEST_F(EditorTab, CyclesThroughTheTextBoxesFromEveryElementInBothDirections) {
    const struct {
        const char* from;
        Keys keys;
        const char* to;
    } moves[] = {
        {"txtName", kTab, "txtDescription"},
        {"txtDescription", kTab, "txtCriteria"},
        {"txtCriteria", kTab, "txtRuleGroup"},
        {"txtRuleGroup", kTab, "txtName"},
        {"txtName", kShiftTab, "txtRuleGroup"},
        {"txtRuleGroup", kShiftTab, "txtCriteria"},
        {"txtCriteria", kShiftTab, "txtDescription"},
        {"txtDescription", kShiftTabAsTab, "txtName"},
        {"grdKIVResults", kTab, "txtName"},
        {"grdKIVResults", kShiftTab, nullptr},  // nothing before the first text box
        {"OptEnabled(1)", kTab, "txtCriteria"},
        {"OptEnabled(2)", kShiftTab, "txtDescription"},
        {"ComType", kTab, "txtCriteria"},
        {"ComType", kShiftTab, "txtDescription"},
        {"cmdSave", kTab, "txtRuleGroup"},
        {"cmdSave", kShiftTab, "txtCriteria"},
        {"cmdCancel", kTab, "txtRuleGroup"},
        {"cmdDelete", kShiftTab, "txtCriteria"},
        {"txtDescription", kCtrlTab, "txtCriteria"},
        {"txtDescription", kCtrlShiftTab, "txtCriteria"},
        {"txtDescription", kAltTab, "txtCriteria"},
    };
    for (const auto& m : moves) expectMove(m.from, m.keys, m.to);
    EXPECT_TRUE(desk.messageTexts().empty());
}

// With two boxes out, txtName and txtRuleGroup are the only targets left. ComType, which normally
// leads to txtCriteria and txtDescription, has to pass over both, one disabled and one hidden.
TEST_F(EditorTab, SkipsHiddenAndDisabledTextBoxes) {
    at("txtDescription").hide();
    at("txtCriteria").setEnabled(false);
    expectMove("txtName", kTab, "txtRuleGroup");
    expectMove("txtRuleGroup", kShiftTab, "txtName");
    expectMove("ComType", kTab, "txtRuleGroup");
    expectMove("ComType", kShiftTab, "txtName");
}

TEST_F(EditorTab, TypesNoTabAndLeavesTheCaretAtTheEndWithNothingSelected) {
    auto& description = static_cast<kiv::TextBox&>(at("txtDescription"));
    auto& criteria = static_cast<kiv::TextBox&>(at("txtCriteria"));
    auto& name = static_cast<QLineEdit&>(at("txtName"));
    description.setText("Unpaid invoice");
    criteria.setText("select 1 as RANK\r\nfrom dbo.Name");
    name.setText("Invoices");
    for (QWidget* box : {static_cast<QWidget*>(&description), static_cast<QWidget*>(&criteria)})
        for (const Keys& keys : {kTab, kShiftTab, kCtrlTab}) {
            // Every Tab takes the focus away, so the box gets it back before the next key.
            box->setFocus();
            QTest::keyClick(QApplication::focusWidget(), keys.key, keys.modifiers);
        }
    EXPECT_EQ(description.text(), "Unpaid invoice");
    EXPECT_EQ(criteria.text(), "select 1 as RANK\r\nfrom dbo.Name");

    // Selected beforehand, so that an empty selection afterwards can only come from the move.
    criteria.selectAll();
    expectMove("txtDescription", kTab, "txtCriteria");
    // Compared with toPlainText(), not text(): the caret counts the line break as one character,
    // while text() returns it as \r\n. Here that is 16 + 1 + 13 = 30 against 31.
    EXPECT_EQ(criteria.textCursor().position(), criteria.toPlainText().size());
    EXPECT_FALSE(criteria.textCursor().hasSelection());
    name.selectAll();
    expectMove("txtRuleGroup", kTab, "txtName");
    EXPECT_EQ(name.cursorPosition(), name.text().size());
    EXPECT_FALSE(name.hasSelectedText());
}

TEST_F(EditorTab, WithNoElementFocusedReportsOnceAndMovesFromIndexZero) {
    editor.setFocusPolicy(Qt::StrongFocus);
    editor.setFocus();
    // The key must reach the control itself, with none of its elements focused; otherwise the
    // report is not provoked.
    ASSERT_EQ(QApplication::focusWidget(), &editor);
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &at("txtName"));
    // Exactly one message for a whole press and release; the assertion also guards the index
    // below.
    ASSERT_EQ(desk.messageTexts().size(), 1u);
    EXPECT_EQ(desk.messageTexts()[0],
              "Object variable or With block variable not set\r\n"
              "in KIV.ctlEditKIV.UserControl_KeyUp at line 110\r\nSource: KIV");
}

}  // namespace
