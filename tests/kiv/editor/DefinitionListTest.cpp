// Filling the definition list and loading one definition into the form.
#include <QTest>

#include "EditorFixture.h"

namespace editortest {
namespace {

using Col = kiv::ctlEditKIV::Column;

// The rules are added in an order that differs from the listed one. Second has a higher Seqn than
// In abc but comes before it, because the group is compared first and the Seqn only within a
// group.
TEST_F(EditorTest, ListGroupsByRuleGroupThenSeqnAndShowsTrimmedValues) {
    const QString web = addDefinition("Web one", "web");
    const QString first = addDefinition("  Padded  ", "", "  described  ");
    // An empty description and padded criteria: the case where the list shows the criteria in
    // place of the description.
    const QString abc = addDefinition("In abc", "abc", "", 0, "  select 'x'  ");
    const QString second = addDefinition("Second", "", "", 1, "select 2");
    // Replaces group "web" with NULL, which moves this rule from the end of the list to its start.
    sql("update dbo.tkiv_AlertDefinitions set RuleGroup = null where SEQN = " + web);
    start();

    // Four rules plus the header row.
    EXPECT_EQ(grid().rows(), 5);
    EXPECT_EQ(grid().row(), 4) << "the last row filled is current";
    EXPECT_EQ(grid().rowSel(), 4);
    QStringList headers;
    for (int c = 0; c < kiv::ctlEditKIV::kColumns; ++c) headers << grid().textMatrix(0, c);
    EXPECT_EQ(headers,
              (QStringList{"", "Seqn", "Alert Name", "Description", "Enabled", "RuleGroup"}));
    // NULL sorts before the blank group and shows as empty.
    EXPECT_EQ(column(Col::ColSeqn), (QStringList{web, first, second, abc}));
    EXPECT_EQ(column(Col::ColAlertName), (QStringList{"Web one", "Padded", "Second", "In abc"}));
    // A blank description is replaced by the trimmed criteria in double quotes, so "  select 'x'
    // " appears as "select 'x'" with quotes around it.
    EXPECT_EQ(column(Col::ColDescription),
              (QStringList{"a rule", "described", "\"select 2\"", "\"select 'x'\""}));
    // Disabled rules are marked and enabled ones stay blank, so the one rule added with 0 stands
    // out.
    EXPECT_EQ(column(Col::ColEnabled), (QStringList{"", "", "", "Disabled"}));
    EXPECT_EQ(column(Col::ColRuleGroup), (QStringList{"", "", "", "abc"}));
    EXPECT_EQ(column(Col::ColFixed), (QStringList{"", "", "", ""}));
    EXPECT_EQ(grid().gridModel().colAlignment(Col::ColSeqn), Qt::AlignRight | Qt::AlignVCenter);
}

TEST_F(EditorTest, EmptyTableKeepsTheRowCountWithEmptyCells) {
    start();
    EXPECT_EQ(grid().rows(), 2);
    // No row was filled, so the header row stays current even though a blank row 1 exists.
    EXPECT_EQ(grid().row(), 0);
    EXPECT_EQ(grid().textMatrix(0, Col::ColSeqn), "Seqn");
    EXPECT_EQ(column(Col::ColAlertName), QStringList{""});
    // A click on the empty row empties the form.
    form().txtName->setText("typed");
    // Row 1 has no Seqn to load. The typed name is there to show that the click really empties the
    // form.
    clickCell(1, 2);
    EXPECT_EQ(formValues(), (QStringList{"", "", "", "Enable", "SQL", "", ""}));
}

TEST_F(EditorTest, RefillAfterRowsWentAwayKeepsThePreviousRowCount) {
    addDefinition("A");
    addDefinition("B");
    addDefinition("C");
    start();
    // Three rules and the header, the larger size from which the list must shrink.
    ASSERT_EQ(grid().rows(), 4);
    sql("delete from dbo.tkiv_AlertDefinitions where ALERT_ID <> 'B'");
    editor->PopulateGrid();
    // Filling the first row sets the size to 2, and with one rule left no further row is added.
    // The old rows for the other rules are gone.
    EXPECT_EQ(grid().rows(), 2) << "the first row shrinks the list";
    EXPECT_EQ(column(Col::ColAlertName), QStringList{"B"});
    sql("delete from dbo.tkiv_AlertDefinitions");
    editor->PopulateGrid();
    // With no rule to fill, nothing sets the size again. It stays at the previous 2, and the old
    // text B is cleared from the cell.
    EXPECT_EQ(grid().rows(), 2);
    EXPECT_EQ(grid().row(), 0);
    EXPECT_EQ(column(Col::ColAlertName), QStringList{""});
}

TEST_F(EditorTest, ClickLoadsTheDefinitionExactlyAsStored) {
    // Outer blanks, a line break and a doubled quote are part of the stored text and must come
    // back unchanged, unlike in the list, which trims.
    const QString seqn =
        addDefinition("  Padded ", " web ", "line one\r\nline 'two'  ", 0, "select 'it''s'\r\n");
    addDefinition("Other");
    start();
    clickCell(2, 3);  // the blank group comes first
    // The click was on column 3, but the handler moves the current column to Seqn.
    EXPECT_EQ(grid().col(), Col::ColSeqn);
    // ENABLED 0 comes back as Disable, and the group keeps its blanks.
    EXPECT_EQ(formValues(), (QStringList{seqn, "  Padded ", "line one\r\nline 'two'  ", "Disable",
                                         "SQL", "select 'it''s'\r\n", " web "}));
    EXPECT_FALSE(form().optEnable->isChecked());
    // Another click loads the other definition; the options follow ENABLED.
    clickCell(1, 1);
    EXPECT_EQ(form().txtName->text(), "Other");
    EXPECT_TRUE(form().optEnable->isChecked());
    EXPECT_FALSE(form().optDisable->isChecked());
}

TEST_F(EditorTest, HeaderClickAndVanishedDefinitionEmptyTheForm) {
    const QString gone = addDefinition("Gone");
    addDefinition("Stays");
    start();
    // Loads a rule first, so that the header click has something to empty.
    clickCell(2, 1);
    ASSERT_EQ(form().txtName->text(), "Stays");
    // Row 0 holds captions, not a rule, so a click there counts as no selection.
    clickCell(0, 2);
    EXPECT_EQ(formValues(), (QStringList{"", "", "", "Enable", "SQL", "", ""}));

    clickCell(2, 1);
    // The list is not refilled, so row 1 still shows the deleted rule. The click looks it up in
    // the table and finds nothing.
    sql("delete from dbo.tkiv_AlertDefinitions where SEQN = " + gone);
    clickCell(1, 1);
    EXPECT_EQ(formValues(), (QStringList{"", "", "", "Enable", "SQL", "", ""}));
    // Clicking a vanished rule is silent, whereas saving or deleting one brings up a box.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(EditorTest, NullColumnsLoadAsEmptyFields) {
    // A table whose columns all allow NULL, as an older install may have left it.
    sql("drop table tkiv_AlertDefinitions");
    sql("create table tkiv_AlertDefinitions (SEQN integer primary key autoincrement, CRITERIA "
        "varchar(3072) null, ENABLED bit null, DESCRIPTION varchar(255) null, ALERT_TYPE "
        "varchar(9) null, ALERT_ID varchar(20) null, RuleGroup varchar(20) null)");
    // A complete rule, which gets Seqn 1 and serves as the one loaded before the empty one.
    sql("insert into tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, "
        "RuleGroup) values ('select 1', 1, 'full', 'SQLSilent', 'Full', 'g')");
    // Leaves all columns but the key NULL.
    sql("insert into tkiv_AlertDefinitions (SEQN) values (7)");
    start();
    // A NULL group sorts before "g", so Seqn 7 comes before Seqn 1.
    EXPECT_EQ(column(Col::ColSeqn), (QStringList{"7", "1"}));
    // With description and criteria both NULL, the list shows the quotes around nothing.
    EXPECT_EQ(column(Col::ColDescription), (QStringList{"\"\"", "full"}));
    // Fills all the fields first, so any value the next load failed to overwrite would show up.
    clickCell(2, 1);
    ASSERT_EQ(form().txtName->text(), "Full");
    clickCell(1, 1);
    // A NULL ENABLED loads as Disable, and a NULL type leaves the box empty instead of falling
    // back to SQL.
    EXPECT_EQ(formValues(), (QStringList{"7", "", "", "Disable", "", "", ""}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(EditorTest, MouseClickOnACellSelectsItsRowAndLoadsIt) {
    addDefinition("First");
    addDefinition("Second");
    start();
    // The view has to be laid out before visualRect() can give a cell's place.
    editor->show();
    kiv::GridView& list = grid();
    const QRect cell = list.visualRect(list.model()->index(1, Col::ColAlertName));
    // Sent to the viewport, because visualRect() gives viewport coordinates. After start() row 2
    // was current, so row 1 below comes from this click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(list.row(), 1);
    EXPECT_EQ(list.currentIndex().row(), 1);
    EXPECT_EQ(form().txtName->text(), "First");
}

TEST_F(EditorTest, FailureInsideTheFillIsReportedWithItsSourceAndKeepsEarlierRows) {
    addDefinition("Good");
    const QString bad = addDefinition("Bad");
    addDefinition("Later");
    // An ENABLED value that is no Boolean breaks the fill at the second row.
    sql("update dbo.tkiv_AlertDefinitions set ENABLED = 'maybe' where SEQN = " + bad);
    // All three rules have a blank group and so follow in Seqn order: Good in row 1, Bad in row 2,
    // Later in row 3. The fill fails at row 2.
    start();
    ASSERT_EQ(boxes().size(), 1u);
    // The match stops before the line number, so the test does not depend on where the code
    // stands.
    EXPECT_TRUE(boxes()[0].startsWith(
        "ctlEditKIV component failure\r\nin KIV.ctlEditKIV.SharedInitialize at line "))
        << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].endsWith("\r\nSource: KIV.ctlEditKIV.PopulateGrid"));
    // The row filled before the failure stays, and the rule after it is not reached.
    EXPECT_EQ(grid().textMatrix(1, Col::ColAlertName), "Good");
    EXPECT_EQ(grid().textMatrix(3, Col::ColAlertName), "");
    // The same failure after a change names the button's procedure.
    desk.clear();
    clickCell(1, 1);
    form().txtName->setText("Good again");
    // The update itself works. The refill that follows it meets the bad row again, so the box
    // names cmdSave_Click as the caller.
    editor->cmdSave_Click();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].contains("in KIV.ctlEditKIV.cmdSave_Click at line "));
    // The new name was stored before the refill failed, so the box does not mean that the save was
    // lost.
    EXPECT_EQ(scalar("select ALERT_ID from dbo.tkiv_AlertDefinitions where ALERT_ID like 'Good%'"),
              "Good again");
}

}  // namespace
}  // namespace editortest
