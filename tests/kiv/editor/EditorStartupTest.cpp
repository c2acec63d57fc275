// Start-up, the access check, the closed state, the host protocol and the form's elements.
#include <QAbstractButton>
#include <QFont>
#include <QHeaderView>

#include "EditorFixture.h"

namespace editortest {
namespace {

// Starts the alert editor against the fixture's database, host and desktop, then compares what
// each of them recorded with fixed expectations. A test that needs rows or host values sets them
// before start(), because the connection values, the user id and the list are all read during
// start-up. Afterwards it looks at the outcome through form(), grid(), boxes() and the host's
// counters. A start ends in state Ready with a filled list, or in state Closed with one closeSelf
// to the host. Two tests also build ctlEditKIV directly, to check what holds before any start.
const QString kRefused = "You must have the access keyword KIVEdit to use the KIV Alert Editor.";

TEST_F(EditorTest, StartUpReadsFiveValuesTitlesListsAndKeepsTheFormAsCreated) {
    addDefinition("Unpaid");
    kiv::ctlEditKIV& e = start();
    const std::vector<QString> expected{"lvSession.SQLHostName", "lvSession.SQLDatabase",
                                        "lvSession.SQLUserId", "lvSession.SQLUserPassword",
                                        "lvSession.UserId"};
    // Comparing whole vectors fixes the order and the number of reads, so a value read twice fails
    // as well.
    EXPECT_EQ(host.reads, expected);
    EXPECT_EQ(host.titles, std::vector<QString>{"KIV Editor"});
    EXPECT_EQ(host.closeSelf, 0);
    EXPECT_EQ(host.otherEvents, 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(e.state(), kiv::ctlEditKIV::State::Ready);
    EXPECT_EQ(column(kiv::ctlEditKIV::ColAlertName), QStringList{"Unpaid"});
    // The type box lists the two types but stays empty; the form is untouched.
    QComboBox& types = *form().ComType;
    ASSERT_EQ(types.count(), 2);
    EXPECT_EQ(types.itemText(0), "SQL");
    EXPECT_EQ(types.itemText(1), "SQLSilent");
    // In order: sequence number, name, description, chosen option, type, criteria, rule group. Qt
    // selects the first item added to an empty combo box, so the empty fifth entry shows that
    // "SQL" did not stay selected.
    EXPECT_EQ(formValues(), (QStringList{"", "", "", "Enable", "", "", ""}));
}

// Who is admitted: the host user, the keyword text stored for them (none: no row).
struct AccessCase {
    const char* userId;
    // An empty string differs from null: it gives the user a row whose keyword text is empty.
    const char* keywords;  // null: no row in Users
    bool admitted;
};

class AccessTest : public EditorTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessTest, KeywordDecidesAndRefusalClosesTheEditor) {
    const AccessCase c = GetParam();
    host.values["lvSession.UserId"] = c.userId;
    // A decoy: a query that lost the quote would find this user's keyword instead.
    addUser("O", "KIVEdit");
    // Tests the pointer, not the text, so "" still adds a row. The row goes under the name without
    // the "_i" suffix, so the JSMITH_i case checks that the editor looks up that shorter name too.
    if (c.keywords) addUser(modSubroutines::RemoveRight(c.userId, "_i"), c.keywords);
    addDefinition("Existing");
    kiv::ctlEditKIV& e = start();
    if (c.admitted) {
        EXPECT_EQ(e.state(), kiv::ctlEditKIV::State::Ready);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(host.closeSelf, 0);
        EXPECT_EQ(column(kiv::ctlEditKIV::ColAlertName), QStringList{"Existing"});
        return;
    }
    EXPECT_EQ(e.state(), kiv::ctlEditKIV::State::Closed);
    // Stops the test here if there is no box, since the next line indexes the first one.
    ASSERT_EQ(desk.messageBoxes().size(), 1u);
    const auto box = desk.messageBoxes()[0];
    EXPECT_EQ(box.text, kRefused);
    EXPECT_EQ(box.title, "Access Denied");
    EXPECT_EQ(box.buttons, plat::MsgButtons::OK);
    EXPECT_EQ(box.icon, plat::MsgIcon::None);
    EXPECT_EQ(host.closeSelf, 1);
    // No list, and the buttons change nothing while the host has not closed the editor yet.
    EXPECT_EQ(grid().rows(), 2);
    // Even the header cell is empty: a refused start writes no column titles, not just no
    // definitions.
    EXPECT_EQ(grid().textMatrix(0, kiv::ctlEditKIV::ColSeqn), "");
    EXPECT_EQ(grid().textMatrix(1, kiv::ctlEditKIV::ColAlertName), "");
    EXPECT_FALSE(form().cmdSave->isEnabled());
    EXPECT_FALSE(form().grdKIVResults->isEnabled());
    fill("New", "select 1");
    // Puts the stored row's own number in the form, so a Save or Delete that did run would have a
    // real row to hit.
    form().lblSeqn->setText(scalar("select max(SEQN) from dbo.tkiv_AlertDefinitions"));
    // Queued so that a Delete that got as far as asking would be confirmed and show up as a
    // missing row.
    desk.answerNext(plat::MsgAnswer::Yes);
    // The handlers are called directly because a disabled button ignores clicks; each one has to
    // respect the Closed state by itself.
    e.cmdSave_Click();
    e.cmdNew_Click();
    e.cmdDelete_Click();
    e.cmdCancel_Click();
    clickCell(1, 1);
    // Together these checks cover each handler: the count rules out an insert or a delete, the
    // stored name an update, the single box a question from Delete, and "New" still in the form a
    // reset by New or Cancel or a load by the click.
    EXPECT_EQ(definitions(), 1);
    EXPECT_EQ(scalar("select ALERT_ID from dbo.tkiv_AlertDefinitions"), "Existing");
    EXPECT_EQ(desk.messageBoxes().size(), 1u);
    EXPECT_EQ(form().txtName->text(), "New");
}

// The keyword is found in any letter case and inside a longer word: "Orders KIVEDITOR" admits,
// "Orders,Reports" does not. O'NEIL with an empty keyword must be refused although the decoy user
// O holds KIVEdit, which catches a query that cuts the name at the quote.
INSTANTIATE_TEST_SUITE_P(
    Users, AccessTest,
    ::testing::Values(AccessCase{"sa", nullptr, true},  // "dbo": no query at all
                      AccessCase{"JSMITH_i", "kivedit", true},
                      AccessCase{"JSMITH", "Orders KIVEDITOR", true},
                      AccessCase{"JSMITH", "Orders,Reports", false},
                      AccessCase{"JSMITH", nullptr, false}, AccessCase{"JSMITH", "", false},
                      AccessCase{"O'NEIL", "KIVEdit", true}, AccessCase{"O'NEIL", "", false}));

// A keyword query that fails counts as no keyword: the user sees the refusal alone, with no second
// box about the SQL error.
TEST_F(EditorTest, NoUsersTableRefusesWithOneBox) {
    sql("drop table Users");
    host.values["lvSession.UserId"] = "JSMITH";
    start();
    EXPECT_EQ(boxes(), std::vector<QString>{kRefused});
    EXPECT_EQ(host.closeSelf, 1);
}

TEST_F(EditorTest, FailedConnectionBoxThenCloseSelfAndNothingElse) {
    addDefinition("Existing");
    // A name derived from the working data source but pointing elsewhere, so only the connection
    // fails; the definition added above stays in the real database and must not be listed.
    host.values["lvSession.SQLHostName"] = db.dataSource() + ".missing.db";
    kiv::ctlEditKIV& e = start();
    EXPECT_EQ(e.state(), kiv::ctlEditKIV::State::Closed);
    const auto all = desk.messageBoxes();
    ASSERT_FALSE(all.empty());
    // The data access may report why the opening failed; the editor's box is the last one.
    int editorBoxes = 0;
    for (const auto& b : all)
        if (b.text == "KIV Editor is unable to connect to SQL.") {
            ++editorBoxes;
            EXPECT_EQ(b.title, "Error");
            EXPECT_EQ(b.icon, plat::MsgIcon::None);
        }
    EXPECT_EQ(editorBoxes, 1);
    EXPECT_EQ(all.back().text, "KIV Editor is unable to connect to SQL.");
    EXPECT_EQ(host.closeSelf, 1);
    EXPECT_EQ(grid().textMatrix(0, kiv::ctlEditKIV::ColSeqn), "") << "no list query";
    // The type box is filled only after a successful connection, unlike in the normal start, where
    // it holds two entries.
    EXPECT_EQ(form().ComType->count(), 0);
    // No keyword query ran: sAuthID was never computed.
    EXPECT_EQ(modSubroutines::sAuthID(), "");
}

TEST_F(EditorTest, NotifyListenerIsIgnoredAndTestAnswersOne) {
    // Never started, so Test has to answer without a connection or a host.
    kiv::ctlEditKIV before;
    EXPECT_EQ(before.Test(), 1);
    kiv::ctlEditKIV& e = start();
    // A copy, so that reads made by the calls below would show as a difference.
    const auto reads = host.reads;
    std::vector<plat::Value> args{"nNewId", "1", "", "", ""};
    // Goes by method name with a list of values, the way a late-bound host calls; the next line
    // makes the same kind of call directly in C++.
    e.invoke("NotifyListener", args, plat::CallKind::Method);
    e.NotifyListener("anything", "a", "b", "c", "d");
    EXPECT_EQ(host.reads, reads);
    EXPECT_EQ(host.otherEvents, 0);
    std::vector<plat::Value> none;
    EXPECT_EQ(e.invoke("Test", none, plat::CallKind::Method).toInt32(), 1);
}

TEST_F(EditorTest, FormElementsCarryCaptionsLimitsTipsAndTabIndexes) {
    // No start() here: captions, limits, tab indexes and column widths must all be in place once
    // the constructor returns.
    kiv::ctlEditKIV e;
    EXPECT_EQ(e.size(), QSize(698, 343));
    EXPECT_TRUE(e.property("KeyPreview").toBool());

    // The captions as they show; the "&" marks an access key, which leads to the field the
    // label names (its buddy).
    struct Caption {
        const char* name;
        const char* text;
        const char* buddy;
    };
    for (const Caption& c : {Caption{"lblSeqnLabel", "Seqn", "lblSeqn"},
                             Caption{"lblAlertName", "&Alert Name", "txtName"},
                             Caption{"lblDescription", "Descri&ption", "txtDescription"},
                             Caption{"lblEnabled", "Enabled", "OptEnabled(1)"},
                             Caption{"lblType", "T&ype", "ComType"},
                             Caption{"lblCriteria", "C&riteria", "txtCriteria"},
                             Caption{"lblRuleGroup", "Rule &Group", "txtRuleGroup"}}) {
        auto* label = e.findChild<QLabel*>(c.name);
        // Ends the test on a missing label, because the lines below dereference it; the buddy gets
        // the same guard.
        ASSERT_TRUE(label) << c.name;
        EXPECT_EQ(label->text(), c.text);
        ASSERT_TRUE(label->buddy()) << c.name;
        EXPECT_EQ(label->buddy()->objectName(), c.buddy);
        EXPECT_TRUE(label->font().bold()) << c.name;
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << c.name;
    }
    EXPECT_EQ(e.findChild<QLabel*>("lblUrlWill")->text(),
              "@url will be replaced with \"iMIS4.LBR\" for desktop or current URL for RiSE");
    EXPECT_EQ(e.findChild<QLabel*>("lblID")->text(),
              "@id or {ID} will be replaced with the current iMIS ID.");
    EXPECT_EQ(e.findChild<QLabel*>("lblUSERWill")->text(),
              "@user or {USER} will be replaced with the login of the current iMIS user");
    const QString tip = "Blank for desktop, any other value for web";
    EXPECT_EQ(e.findChild<QWidget*>("txtRuleGroup")->toolTip(), tip);
    EXPECT_EQ(e.findChild<QWidget*>("lblRuleGroup")->toolTip(), tip);

    EXPECT_EQ(e.findChild<QLineEdit*>("txtName")->maxLength(), 20);
    EXPECT_EQ(e.findChild<QLineEdit*>("txtRuleGroup")->maxLength(), 20);
    EXPECT_EQ(e.findChild<kiv::TextBox*>("txtDescription")->maxLength(), 255);
    EXPECT_EQ(e.findChild<kiv::TextBox*>("txtCriteria")->maxLength(), 3072);

    // Reads the TabIndex property, not Qt's focus chain. The rule group's 20 places it after
    // cmdCancel's 10, away from the other fields.
    const std::pair<const char*, int> tabs[] = {
        {"grdKIVResults", 0}, {"txtName", 1},   {"txtDescription", 2}, {"OptEnabled(1)", 3},
        {"OptEnabled(2)", 4}, {"ComType", 5},   {"txtCriteria", 6},    {"cmdSave", 7},
        {"cmdNew", 8},        {"cmdDelete", 9}, {"cmdCancel", 10},     {"txtRuleGroup", 20}};
    for (const auto& [name, index] : tabs) {
        QWidget* w = e.findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name;
        EXPECT_EQ(w->property("TabIndex").toInt(), index) << name;
    }
    // The buttons and options with their access keys.
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"cmdSave", "&Save"},
             {"cmdNew", "&New"},
             {"cmdDelete", "&Delete"},
             {"cmdCancel", "&Cancel"},
             {"cmdTest", "&Test..."},
             {"OptEnabled(1)", "&Enable"},
             {"OptEnabled(2)", "D&isable"}})
        EXPECT_EQ(e.findChild<QAbstractButton*>(name)->text(), text) << name;
    EXPECT_TRUE(e.findChild<QRadioButton*>("OptEnabled(1)")->isChecked());
    EXPECT_FALSE(e.findChild<QRadioButton*>("OptEnabled(2)")->isChecked());

    // The list: widths in twips (a twip is 1/15 pixel), alignments, read-only.
    kiv::GridView& list = *e.findChild<kiv::GridView*>("grdKIVResults");
    const int widths[] = {120, 500, 1700, 2500, 600, 600};
    // Divides by 15 and rounds to the nearest pixel in whole numbers: 500 twips give 1015 / 30 =
    // 33, and 2500 give 5015 / 30 = 167, where plain division would give 166.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(list.columnWidth(c), (widths[c] * 2 + 15) / 30) << c;
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
}

}  // namespace
}  // namespace editortest
