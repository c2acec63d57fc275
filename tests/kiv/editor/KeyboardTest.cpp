// The editor without a mouse: access keys on the buttons and the options, and on the field
// labels through their buddies, lead to every field and do every button's work.
#include <QApplication>
#include <QTest>

#include "EditorFixture.h"
#include "kiv/rulebench/frmRuleTest.h"

namespace {

using editortest::EditorTest;

void alt(char letter) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')),
                    Qt::AltModifier);
}

TEST_F(EditorTest, CreatesSavesCancelsTestsAndDeletesByAccessKeys) {
    kiv::ctlEditKIV& e = start();
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    kiv::EditorForm& f = form();
    f.grdKIVResults->setFocus();

    alt('n');  // New
    EXPECT_EQ(f.ComType->currentText(), "SQL");
    alt('a');
    EXPECT_EQ(QApplication::focusWidget(), f.txtName);
    QTest::keyClicks(f.txtName, "ByKeys");
    alt('p');
    EXPECT_EQ(QApplication::focusWidget(), f.txtDescription);
    alt('r');
    EXPECT_EQ(QApplication::focusWidget(), f.txtCriteria);
    QTest::keyClicks(QApplication::focusWidget(), "select 1");
    alt('g');
    EXPECT_EQ(QApplication::focusWidget(), f.txtRuleGroup);
    alt('y');
    EXPECT_TRUE(QApplication::focusWidget() == f.ComType ||
                f.ComType->isAncestorOf(QApplication::focusWidget()));
    alt('i');
    EXPECT_TRUE(f.optDisable->isChecked());
    alt('e');
    EXPECT_TRUE(f.optEnable->isChecked());
    alt('i');

    alt('s');  // Save
    ASSERT_EQ(definitions(), 1);
    EXPECT_EQ(scalar("select ALERT_ID || '/' || ENABLED from dbo.tkiv_AlertDefinitions"),
              "ByKeys/0");
    EXPECT_FALSE(f.lblSeqn->text().isEmpty());

    f.txtName->setFocus();
    f.txtName->setText("Changed");
    alt('c');  // Cancel: back to the stored definition
    EXPECT_EQ(f.txtName->text(), "ByKeys");

    alt('t');  // the test bench
    auto* bench = e.findChild<kiv::frmRuleTest*>("frmRuleTest");
    ASSERT_NE(bench, nullptr);
    EXPECT_TRUE(bench->isVisible());
    bench->close();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    f.txtName->setFocus();

    alt('d');  // Delete, confirmed
    EXPECT_EQ(definitions(), 0);
    EXPECT_EQ(desk.messageBoxes().size(), 1u);
}

}  // namespace
