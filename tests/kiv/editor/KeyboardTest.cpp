// The editor without a mouse: access keys on the buttons and the options, and on the field
// labels through their buddies, lead to every field and do every button's work.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <algorithm>

#include "EditorFixture.h"
#include "kiv/rulebench/frmRuleTest.h"

namespace {

using editortest::EditorTest;

// Presses Alt and the letter in the focused widget. A button pressed by its access key shows
// itself pressed for a moment and clicks as it comes up, so the press waits for every button of
// `control` to be up.
void alt(QWidget& control, char letter) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')),
                    Qt::AltModifier);
    const auto anyDown = [&control] {
        const auto buttons = control.findChildren<QAbstractButton*>();
        return std::any_of(buttons.begin(), buttons.end(), [](auto* b) { return b->isDown(); });
    };
    for (int i = 0; i < 500 && anyDown(); ++i) QTest::qWait(10);
    EXPECT_FALSE(anyDown()) << letter;
}

TEST_F(EditorTest, CreatesSavesCancelsTestsAndDeletesByAccessKeys) {
    kiv::ctlEditKIV& e = start();
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    kiv::EditorForm& f = form();
    f.grdKIVResults->setFocus();

    alt(e, 'n');  // New
    EXPECT_EQ(f.ComType->currentText(), "SQL");
    alt(e, 'a');
    EXPECT_EQ(QApplication::focusWidget(), f.txtName);
    QTest::keyClicks(f.txtName, "ByKeys");
    alt(e, 'p');
    EXPECT_EQ(QApplication::focusWidget(), f.txtDescription);
    alt(e, 'r');
    EXPECT_EQ(QApplication::focusWidget(), f.txtCriteria);
    QTest::keyClicks(QApplication::focusWidget(), "select 1");
    alt(e, 'g');
    EXPECT_EQ(QApplication::focusWidget(), f.txtRuleGroup);
    alt(e, 'y');
    EXPECT_TRUE(QApplication::focusWidget() == f.ComType ||
                f.ComType->isAncestorOf(QApplication::focusWidget()));
    alt(e, 'i');
    EXPECT_TRUE(f.optDisable->isChecked());
    alt(e, 'e');
    EXPECT_TRUE(f.optEnable->isChecked());
    alt(e, 'i');

    alt(e, 's');  // Save
    ASSERT_EQ(definitions(), 1);
    EXPECT_EQ(scalar("select ALERT_ID || '/' || ENABLED from dbo.tkiv_AlertDefinitions"),
              "ByKeys/0");
    EXPECT_FALSE(f.lblSeqn->text().isEmpty());

    f.txtName->setFocus();
    f.txtName->setText("Changed");
    alt(e, 'c');  // Cancel: back to the stored definition
    EXPECT_EQ(f.txtName->text(), "ByKeys");

    alt(e, 't');  // the test bench
    auto* bench = e.findChild<kiv::frmRuleTest*>("frmRuleTest");
    ASSERT_NE(bench, nullptr);
    EXPECT_TRUE(bench->isVisible());
    bench->close();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    f.txtName->setFocus();

    alt(e, 'd');  // Delete, confirmed
    EXPECT_EQ(definitions(), 0);
    EXPECT_EQ(desk.messageBoxes().size(), 1u);
}

}  // namespace
