// Save, New, Delete and Cancel.
#include "EditorFixture.h"

namespace editortest {
namespace {

using Col = kiv::ctlEditKIV::Column;
// Expected formValues() after the form is emptied. The order is Seqn, name, description, enabled,
// type, criteria, rule group, so Enable and SQL are the defaults that remain.
const QStringList kEmptyForm{"", "", "", "Enable", "SQL", "", ""};

// Save checks the name before the criteria and stops at the first blank one. With both blank, one
// box about the name appears, not two.
TEST_F(EditorTest, SaveAsksForTheNameFirstThenTheCriteria) {
    start();
    struct Case {
        const char* name;
        const char* criteria;
        const char* message;
    };
    for (const Case& c : {Case{"", "", "Alert Name cannot be blank."},
                          Case{"", "select 1", "Alert Name cannot be blank."},
                          Case{"Name", "", "Criteria cannot be blank."}}) {
        // Drops the boxes of the previous case, so the count of one below belongs to this Save
        // alone.
        desk.clear();
        fill(c.name, c.criteria);
        editor->cmdSave_Click();
        // ASSERT rather than EXPECT, because the next line reads element 0 and needs it to exist.
        ASSERT_EQ(desk.messageBoxes().size(), 1u) << c.message;
        const auto box = desk.messageBoxes()[0];
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.title, "Missing Information");
        EXPECT_EQ(box.icon, plat::MsgIcon::Information);
        EXPECT_EQ(box.buttons, plat::MsgButtons::OK);
    }
    // None of the three refused saves reached the table.
    EXPECT_EQ(definitions(), 0);
    // Blanks are a name and criteria.
    desk.clear();
    // The check is for empty text and does not trim: a single space passes for both fields and is
    // inserted.
    fill(" ", " ");
    editor->cmdSave_Click();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(definitions(), 1);
}

TEST_F(EditorTest, SaveInsertsOnceThenUpdatesTheSameRowWithTextsExactlyAsTyped) {
    // A rule in group "web" gives the list something to sort the new rule against.
    addDefinition("Web", "web");
    start();
    // Right after start-up the type box is empty, and so is the stored type.
    fill("O'Brien ", "select 'x' as KEYWORD, '--' as DESCRIPTION", "  it's\r\nmine ");
    // The typed texts hold a quote, a comment marker, outer blanks and a line break, each of which
    // would change or break the row if it were trimmed or put unescaped into the SQL.
    editor->cmdSave_Click();
    EXPECT_TRUE(boxes().empty());
    // The insert puts the new key into the label. That key turns the next Save into an update, and
    // it picks out the row for the checks below.
    const QString seqn = form().lblSeqn->text();
    EXPECT_EQ(seqn, scalar("select max(SEQN) from dbo.tkiv_AlertDefinitions"));
    const QString where = " from dbo.tkiv_AlertDefinitions where SEQN = " + seqn;
    // The column is read raw, so the trailing blank must still be there, although the list shows
    // the same name trimmed.
    EXPECT_EQ(scalar("select ALERT_ID" + where), "O'Brien ");
    EXPECT_EQ(scalar("select CRITERIA" + where), "select 'x' as KEYWORD, '--' as DESCRIPTION");
    EXPECT_EQ(scalar("select DESCRIPTION" + where), "  it's\r\nmine ");
    EXPECT_EQ(scalar("select ALERT_TYPE" + where), "");
    EXPECT_EQ(scalar("select ENABLED" + where), "1");
    EXPECT_EQ(scalar("select RuleGroup" + where), "");
    // The list shows it in its place (blank group first); the form keeps what was typed and the
    // last row stays selected.
    EXPECT_EQ(column(Col::ColAlertName), (QStringList{"O'Brien", "Web"}));
    // The refill leaves its last row current. Here that is Web in row 2, not the saved rule in row
    // 1, so the form and the selected row now show different rules.
    EXPECT_EQ(grid().row(), 2);
    EXPECT_EQ(form().txtName->text(), "O'Brien ");

    // The Seqn label is still filled, so this Save goes to the existing row. The count stays at 2:
    // Web and this rule.
    form().txtName->setText("Renamed");
    form().optDisable->setChecked(true);
    form().ComType->setEditText("SQLSilent");
    form().txtRuleGroup->setText("zz");
    editor->cmdSave_Click();
    EXPECT_EQ(definitions(), 2);
    EXPECT_EQ(form().lblSeqn->text(), seqn);
    // Joins four columns into one string, so a single query shows that they were all updated
    // together.
    EXPECT_EQ(scalar("select ALERT_ID || '|' || ENABLED || '|' || ALERT_TYPE || '|' || RuleGroup" +
                     where),
              "Renamed|0|SQLSilent|zz");
    // Group "zz" sorts after "web", so the renamed rule moves from row 1 to row 2. An enabled rule
    // shows an empty Enabled cell, a disabled one the word Disabled.
    EXPECT_EQ(column(Col::ColEnabled), (QStringList{"", "Disabled"}));
    EXPECT_EQ(column(Col::ColAlertName), (QStringList{"Web", "Renamed"}));
}

TEST_F(EditorTest, NewEmptiesTheFormAndTheNextSaveInsertsAnotherDefinition) {
    const QString seqn = addDefinition("Kept");
    start();
    // Loads the stored rule first. Otherwise the form would hold no Seqn, and New would have
    // nothing to prove.
    clickCell(1, 1);
    editor->cmdNew_Click();
    EXPECT_EQ(formValues(), kEmptyForm);
    // New works on the form alone and leaves the rule that was loaded in the table.
    EXPECT_EQ(scalar("select ALERT_ID from dbo.tkiv_AlertDefinitions"), "Kept");
    fill("Fresh", "select 2");
    editor->cmdSave_Click();
    EXPECT_EQ(definitions(), 2);
    EXPECT_NE(form().lblSeqn->text(), seqn);
    // New sets the type box to SQL and fill() does not touch it, so SQL is stored. A Save straight
    // after start-up stores an empty type instead.
    EXPECT_EQ(scalar("select ALERT_TYPE from dbo.tkiv_AlertDefinitions where ALERT_ID = 'Fresh'"),
              "SQL");
}

TEST_F(EditorTest, DeleteAsksAndRemovesOnlyOnYes) {
    const QString seqn = addDefinition("Doomed");
    start();
    // Nothing loaded: no question.
    editor->cmdDelete_Click();
    EXPECT_TRUE(boxes().empty());

    clickCell(1, 1);
    // The answer is queued before the click because the question is asked and answered inside
    // cmdDelete_Click().
    desk.answerNext(plat::MsgAnswer::No);
    editor->cmdDelete_Click();
    ASSERT_EQ(desk.messageBoxes().size(), 1u);
    const auto box = desk.messageBoxes()[0];
    EXPECT_EQ(box.text, "Are you sure you want to delete Alert SEQN " + seqn + "?");
    EXPECT_EQ(box.title, "Delete?");
    EXPECT_EQ(box.icon, plat::MsgIcon::Question);
    EXPECT_EQ(box.buttons, plat::MsgButtons::YesNo);
    // After No, both the row and the loaded form are as before, so Delete can be clicked again
    // without reloading.
    EXPECT_EQ(definitions(), 1);
    EXPECT_EQ(form().txtName->text(), "Doomed");

    desk.answerNext(plat::MsgAnswer::Yes);
    editor->cmdDelete_Click();
    EXPECT_EQ(definitions(), 0);
    // The last definition went: its row stays, empty; the form is ready for a new one.
    EXPECT_EQ(grid().rows(), 2);
    // The grid keeps its header and one blank row, so column() returns one empty text rather than
    // an empty list.
    EXPECT_EQ(column(Col::ColAlertName), QStringList{""});
    EXPECT_EQ(formValues(), kEmptyForm);
    // The desk was not cleared in between: one question for No and one for Yes. A successful
    // delete adds no box of its own.
    EXPECT_EQ(desk.messageBoxes().size(), 2u);
}

TEST_F(EditorTest, CancelReloadsTheSelectedRow) {
    // The blank group sorts before "web", which puts First in row 1 and Web in row 2.
    const QString first = addDefinition("First", "", "one");
    const QString web = addDefinition("Web", "web", "two");
    start();
    clickCell(1, 1);
    fill("Edited", "select 9", "changed");
    form().optDisable->setChecked(true);
    editor->cmdCancel_Click();
    // Cancel reads the stored rule again, so the typed texts and the changed option are both gone.
    EXPECT_EQ(formValues(), (QStringList{first, "First", "one", "Enable", "SQL", "select 1", ""}));

    // After a Save the list's last row is selected, and Cancel loads that one.
    form().txtName->setText("First saved");
    // The form still holds First's Seqn, so this updates First. The refill then makes row 2
    // current, and Cancel follows the current row, not the rule just saved.
    editor->cmdSave_Click();
    editor->cmdCancel_Click();
    EXPECT_EQ(formValues(), (QStringList{web, "Web", "two", "Enable", "SQL", "select 1", "web"}));
}

TEST_F(EditorTest, FailedInsertLeavesTheSeqnEmpty) {
    start();
    // Dropped after start(), so that the first fill succeeds and Save is the first to meet the
    // missing table.
    sql("drop table tkiv_AlertDefinitions");
    fill("Name", "select 1");
    editor->cmdSave_Click();
    // With no key in the label the form still counts as a new rule, and another Save would try to
    // insert again.
    EXPECT_EQ(form().lblSeqn->text(), "");
    ASSERT_FALSE(boxes().empty());
    // The last box comes from the refill, which shows that Save refreshes the list even when the
    // insert failed.
    EXPECT_TRUE(boxes().back().endsWith("Source: KIV.ctlEditKIV.PopulateGrid"));
    EXPECT_EQ(form().txtName->text(), "Name");
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Another administrator deleted the rule meanwhile: Save and Delete say that nothing was saved
// or deleted, refill the list and keep the form.
TEST_F(EditorTest, SaveOrDeleteOfARuleDeletedMeanwhileSaysItNoLongerExists) {
    // A second rule stays behind, so the refilled list can be told apart from an empty one.
    const QString gone = addDefinition("Gone");
    addDefinition("Other");
    start();
    clickCell(1, Col::ColAlertName);
    ASSERT_EQ(form().lblSeqn->text(), gone);
    form().txtDescription->setText("edited");
    // Goes over the admin connection, so the editor's form and list still show the rule as
    // present.
    sql("delete from dbo.tkiv_AlertDefinitions where SEQN = " + gone);
    // Taken after the edit and with the stale Seqn in it. Later comparisons therefore show that
    // neither the typed text nor the key was dropped.
    const QStringList edited = formValues();

    editor->cmdSave_Click();
    ASSERT_EQ(desk.messageBoxes().size(), 1u);
    const auto saved = desk.messageBoxes()[0];
    EXPECT_EQ(saved.text, "Alert SEQN " + gone + " no longer exists; it was not saved.");
    EXPECT_EQ(saved.title, "Missing Information");
    EXPECT_EQ(saved.icon, plat::MsgIcon::Information);
    EXPECT_EQ(saved.buttons, plat::MsgButtons::OK);
    EXPECT_EQ(formValues(), edited) << "the form is kept";
    EXPECT_EQ(column(Col::ColAlertName), QStringList{"Other"}) << "the list is refilled";
    // The one row is Other. Save did not insert the vanished rule again from the form's texts.
    EXPECT_EQ(definitions(), 1) << "nothing written";

    desk.clear();
    desk.answerNext(plat::MsgAnswer::Yes);
    editor->cmdDelete_Click();
    // The question comes first. That the rule is gone shows up when the delete is tried, which is
    // after the Yes.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0], "Are you sure you want to delete Alert SEQN " + gone + "?");
    EXPECT_EQ(boxes()[1], "Alert SEQN " + gone + " no longer exists.");
    EXPECT_EQ(desk.messageBoxes()[1].icon, plat::MsgIcon::Information);
    EXPECT_EQ(formValues(), edited);
    EXPECT_EQ(column(Col::ColAlertName), QStringList{"Other"});
    EXPECT_EQ(definitions(), 1);

    // A rule that is there is saved and deleted without a word.
    desk.clear();
    // Row 1 is now Other, since the list was refilled. Loading it replaces the stale form.
    clickCell(1, Col::ColAlertName);
    form().txtDescription->setText("changed");
    editor->cmdSave_Click();
    // No where clause is needed, as Other is the one rule left.
    EXPECT_EQ(scalar("select DESCRIPTION from dbo.tkiv_AlertDefinitions"), "changed");
    desk.answerNext(plat::MsgAnswer::Yes);
    editor->cmdDelete_Click();
    // Save added nothing to the boxes, so the single one is the question from Delete.
    EXPECT_EQ(boxes().size(), 1u) << "only the question";
    EXPECT_EQ(definitions(), 0);
    EXPECT_EQ(formValues(), kEmptyForm);
}

}  // namespace
}  // namespace editortest
