// The rule test bench on a real embedded database: what a rule shows, why rows drop, errors
// and warnings in the window, nothing left behind and nothing automated, rules timed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "kiv/data/modSubroutines.h"
#include "kiv/rulebench/RuleBench.h"
#include "kiv/rulebench/frmRuleTest.h"
#include "kivdetail/item/ctlAlertDetail.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionFactory.h"
#include "support/EmbeddedDatabase.h"

namespace {

using kiv::RuleDraft;

// A statement that writes one acceptable alert to the output table. The tests fill %1 with the
// rank and %2 with the keyword, while {id} is left for the bench to bind or fill in. The
// automation flags are all 1, so an alert that was really automated would show up in the recorded
// desktop events. The closing line break puts whatever follows on the next line of the criteria.
const QString kWrite =
    "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, KEYWORD, "
    "DESCRIPTION, AUTO_POPUP, PLAY_SOUND, AUTO_CLIPBOARD, AUTO_ACTION, ACTION_TEXT) values "
    "(@@spid, 'ID', {id}, %1, '%2', 'written', 1, 1, 1, 1, 'notepad.exe');\n";
// The recursion has no where clause, so it produces rows without end, and count(*) cannot return
// its one row before the last of them is read. A run of this rule therefore ends only when
// something cancels it.
const QString kRunaway =
    "with recursive c(x) as (select 1 union all select x + 1 from c) "
    "select count(*) as KEYWORD, 'never' as DESCRIPTION from c";

// A duration as the bench shows it, in milliseconds.
double shownMs(const QString& text) {
    if (text.endsWith(" ms")) return text.chopped(3).toDouble();
    if (text.endsWith(QStringLiteral(" \u00b5s"))) return text.chopped(3).toDouble() / 1000.0;
    ADD_FAILURE() << "not a duration: " << text.toStdString();
    return -1;
}

class RuleBenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        connection = plat::db::ConnectionFactory::create();
        connection->open(db.connectionString());
        db.exec("create table dbo.Scratch (N int)");
    }
    void TearDown() override { connection->close(); }

    // The bench window of a plain owner, testing `draft` on the test's connection.
    kiv::frmRuleTest& window() {
        // The window is built at the first call and kept until a test resets the pointer. The
        // lambdas read the fixture's members when the bench calls them, so a test can change draft
        // and click Run again in the same window.
        if (!bench)
            bench = std::make_unique<kiv::frmRuleTest>(
                &owner, [this] { return draft; }, [this] { return connection.get(); },
                [this] { return timeLimit; });
        return *bench;
    }
    void run(const QString& id = QStringLiteral("100")) {
        // The click runs the rule to its end before it returns, so tests look at the results
        // straight after. Events are still handled during the run, which is how a test can cancel
        // it from inside this call.
        window().open(id, QStringLiteral("JSMITH"));
        window().findChild<QPushButton*>("cmdRun")->click();
    }
    // Finds the column by its heading, so tests do not depend on the order of the columns. A
    // missing column gives a telling text, and a cell without an item an empty string. It uses
    // bench directly, so window() must have been called before.
    QString cell(int row, const QString& column) const {
        QTableWidget* grid = bench->rowGrid();
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c)->text() == column)
                return grid->item(row, c) ? grid->item(row, c)->text() : QString();
        return QStringLiteral("<no column %1>").arg(column);
    }
    QString messages() const { return bench->messages()->toPlainText(); }
    // The description is the first 20 characters of the criteria, which is how tests tell the
    // rules apart in the grid: a rule starting "select 'Quick' as KEYWORD" is listed as "select
    // 'Quick' as KE". RuleGroup stays blank, as the panel's own rules have it.
    void addRule(const QString& criteria, int enabled = 1, const QString& type = "SQL") {
        db.exec(QStringLiteral("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, "
                               "DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup) values (%1, %2, "
                               "%3, '%4', 'A', '')")
                    .arg(modSubroutines::SqlText(criteria))
                    .arg(enabled)
                    .arg(modSubroutines::SqlText(criteria.left(20)), type));
    }

    plat::RecordingDesktopServices desk;
    test::EmbeddedDatabase db;
    std::unique_ptr<plat::db::Connection> connection;
    RuleDraft draft{42, {}, "SQL", true, {}};
    int timeLimit = 0;
    QWidget owner;
    // Declared last and so destroyed first, before the owner widget it was given. In the other
    // order the owner could delete the window as its child and this pointer would delete it again.
    std::unique_ptr<kiv::frmRuleTest> bench;
};

TEST_F(RuleBenchTest, ShowsReturnedAndWrittenAlertsInRankOrderAndLeavesNothingBehind) {
    draft.sCriteria = "insert into dbo.Scratch values (1);\n" + kWrite.arg(1).arg("Written") +
                      "select 'Direct' as KEYWORD, 'd' as DESCRIPTION, 5 as RANK, 12 as ICON";
    run();
    EXPECT_EQ(messages(), "");
    ASSERT_EQ(bench->previews().size(), 2u);
    EXPECT_EQ(bench->previews()[0]->objectName(), "detPreview(0)");
    // The previews stand in rank order, so Written with 1 comes before Direct with 5. The grid
    // keeps the order in which rows are read, the returned ones first and the output table after
    // them, so there the two are the other way round.
    EXPECT_EQ(bench->previews()[0]->Keyword(), "Written");
    EXPECT_EQ(bench->previews()[1]->Keyword(), "Direct");
    EXPECT_TRUE(bench->previews()[1]->Visible());
    EXPECT_EQ(bench->pageLabel()->text(), "1-2");
    ASSERT_EQ(bench->rowGrid()->rowCount(), 2);
    EXPECT_EQ(cell(0, "Source"), "returned by rule 42");
    EXPECT_EQ(cell(0, "RANK"), "5");
    EXPECT_EQ(cell(1, "Source"), "output table");
    EXPECT_EQ(cell(1, "Automation"), "copy, pop up, act, beep");
    EXPECT_EQ(cell(1, "KEY_VALUE"), "100");
    EXPECT_TRUE(bench->elapsedLabel()->text().startsWith("Elapsed: "));
    EXPECT_EQ(bench->placeholdersLabel()->text(), "Placeholders: 1 bound, 0 filled in as text");
    EXPECT_EQ(bench->placeholdersLabel()->toolTip(), "Line 2: {id} bound as a parameter");

    EXPECT_EQ(db.scalar("select count(*) from tkiv_AlertOutput"), "0");
    EXPECT_EQ(db.scalar("select count(*) from Scratch"), "0");
    EXPECT_TRUE(desk.events().empty()) << "no box, copy, action or beep";
}

// Switched off, every placeholder is filled in as text, and the rule gives the same rows.
TEST_F(RuleBenchTest, BindingSwitchedOffFillsEveryPlaceholderAsText) {
    db.setParameter("PEVO.KIV.BindRecordValues", "0");
    draft.sCriteria = kWrite.arg(1).arg("Written") + "select 'k' as KEYWORD, {id} as DESCRIPTION";
    run();
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(bench->placeholdersLabel()->text(), "Placeholders: 0 bound, 2 filled in as text");
    EXPECT_EQ(cell(0, "DESCRIPTION"), "100");
    EXPECT_EQ(cell(1, "KEY_VALUE"), "100");
}

TEST_F(RuleBenchTest, DroppedRowsAndConversionFailuresAreListedWithTheirReasons) {
    draft.sCriteria =
        "select '' as KEYWORD, 'd' as DESCRIPTION, 1 as RANK union all "
        "select 'K', '', 2 union all select 'Ranked', 'd', 'high'";
    run();
    ASSERT_EQ(bench->rowGrid()->rowCount(), 3);
    EXPECT_EQ(cell(0, "Result"), "dropped: no keyword");
    EXPECT_EQ(cell(1, "Result"), "dropped: no description");
    // A rank that does not convert is reported and the alert is shown with rank 0, as the
    // panel shows it.
    EXPECT_EQ(cell(2, "Result"), "shown");
    EXPECT_EQ(cell(2, "Conversion failures"), "RANK: Type mismatch");
    // The grid shows the value the rule returned, not the 0 that the alert ended up with, so the
    // rule's writer can see what failed to convert.
    EXPECT_EQ(cell(2, "RANK"), "high");
    ASSERT_EQ(bench->previews().size(), 1u);
    EXPECT_TRUE(messages().contains("Type mismatch (in KIV.ctlKIV.RunAlertRules at line 240)"))
        << messages().toStdString();
    EXPECT_TRUE(desk.events().empty());
}

TEST_F(RuleBenchTest, SqlErrorsAndRulesThePanelNeverRunsAreShownInTheWindow) {
    draft.sCriteria = "select 'K' as KEYWORD,\r\n  'd' as DESCRIPTION frm nowhere";
    draft.sAlertType = "sql";
    draft.enabled = false;
    run();
    const QString text = messages();
    EXPECT_TRUE(text.contains("The SQL failed: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("syntax error")) << text.toStdString();
    EXPECT_TRUE(text.contains("its type is \"sql\", not exactly \"SQL\" or \"SQLSilent\""));
    EXPECT_TRUE(text.contains("it is disabled"));
    EXPECT_EQ(bench->previews().size(), 0u);
    EXPECT_TRUE(desk.events().empty()) << "the panel's message boxes stay shut";

    draft = RuleDraft{1, "select 1", "SQLSilent", true, "web"};
    EXPECT_EQ(kiv::RuleBench::neverRunReasons(draft),
              QStringList{"The panel never runs this rule: its rule group \"web\" is not blank."});
    draft.ruleGroup = " ";
    EXPECT_TRUE(kiv::RuleBench::neverRunReasons(draft).isEmpty());
}

TEST(RuleBenchLines, TheLineAnEngineMessagePointsTo) {
    const QString sql = "select 1\r\nfrom x\r\nwhere y";
    EXPECT_EQ(kiv::RuleBench::pointedLine("Incorrect syntax near 'y'. Line 3", sql),
              "Line 3 of the criteria: where y");
    EXPECT_EQ(kiv::RuleBench::pointedLine("syntax error at or near \"x\" at character 16", sql),
              "Line 2 of the criteria: from x");
    EXPECT_EQ(kiv::RuleBench::pointedLine("near \"frm\": syntax error", sql), "");
    EXPECT_EQ(kiv::RuleBench::pointedLine("Line 9", sql), "");
}

TEST_F(RuleBenchTest, TestAllRulesListsThePanelsRulesSlowestFirst) {
    addRule("select 'Quick' as KEYWORD, 'd' as DESCRIPTION");
    // Slow by construction: it counts to a large number before returning its one row.
    addRule(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000) "
        "select 'Slow' as KEYWORD, max(i) as DESCRIPTION from n");
    addRule("select broken", 1);
    addRule("select 'Off' as KEYWORD, 'd' as DESCRIPTION", 0);
    addRule("select 'Mail' as KEYWORD, 'd' as DESCRIPTION", 1, "Email");
    window().open("100", "JSMITH");
    window().findChild<QPushButton*>("cmdRunAll")->click();
    QTableWidget* grid = bench->rowGrid();
    ASSERT_EQ(grid->rowCount(), 3) << "the disabled and the Email rule are not the panel's";
    EXPECT_TRUE(cell(0, "Description").startsWith("with recursive")) << "the slow one first";
    EXPECT_EQ(cell(0, "Rows"), "1");
    // Equal times pass, because the grid shows rounded figures. Which of the quick and the broken
    // rule comes second depends on the run, so the loop below looks for the broken one by its
    // description.
    EXPECT_GE(shownMs(cell(0, "Time")), shownMs(cell(1, "Time")));
    EXPECT_GE(shownMs(cell(1, "Time")), shownMs(cell(2, "Time")));
    bool brokenListed = false;
    for (int r = 0; r < 3; ++r)
        if (cell(r, "Description") == "select broken")
            brokenListed = cell(r, "Errors").startsWith("The SQL failed: ");
    EXPECT_TRUE(brokenListed);
    EXPECT_TRUE(desk.events().empty());
}

TEST(RuleBenchTexts, DurationsAndRuleNames) {
    // From one millisecond up the text has two decimals, below that it is in whole microseconds.
    // 0.9996 ms is 999.6 µs, which would round to 1000, so the rounding has to be considered
    // before the unit is chosen.
    EXPECT_EQ(kiv::RuleBench::durationText(12.345), "12.35 ms");
    EXPECT_EQ(kiv::RuleBench::durationText(1.0), "1.00 ms");
    EXPECT_EQ(kiv::RuleBench::durationText(0.4123), QStringLiteral("412 \u00b5s"));
    EXPECT_EQ(kiv::RuleBench::durationText(0.9996), "1.00 ms") << "no \"1000 \u00b5s\"";
    EXPECT_EQ(kiv::RuleBench::ruleName(12), "rule 12");
    EXPECT_EQ(kiv::RuleBench::ruleName(0), "the rule in the form");
}

TEST_F(RuleBenchTest, AnUnsavedRuleIsTheRuleInTheForm) {
    draft.lSeqn = 0;
    draft.sCriteria = "select 'K' as KEYWORD, 'd' as DESCRIPTION";
    run();
    ASSERT_EQ(bench->rowGrid()->rowCount(), 1);
    EXPECT_EQ(cell(0, "Source"), "returned by the rule in the form");
}

// A rule that never ends is cancelled by Escape, by the Stop button or by the time limit, under
// the busy cursor, with the window's other work going on meanwhile; the bench says so, what the
// rule wrote is rolled back, and the window can run again.
TEST_F(RuleBenchTest, ARuleThatNeverEndsIsCancelledByEscapeStopOrTheTimeLimit) {
    enum class Way { Escape, Stop, TimeLimit, EscapeInAWrite };
    for (const Way way : {Way::Escape, Way::Stop, Way::TimeLimit, Way::EscapeInAWrite}) {
        SCOPED_TRACE(static_cast<int>(way));
        bench.reset();
        desk.clear();
        // Only the time limit's own pass sets a limit, so in the others the run can end by the key
        // or the button alone.
        timeLimit = way == Way::TimeLimit ? 1 : 0;
        // Writes first, then runs on: in a select, or (SQLite then rolls the transaction back
        // itself) in an insert.
        draft.sCriteria =
            "insert into dbo.Scratch values (1);\n" + kWrite.arg(1).arg("Written") +
            (way == Way::EscapeInAWrite
                 ? "insert into dbo.Scratch select x from (with recursive c(x) as (select 1 "
                   "union all select x + 1 from c) select x from c)"
                 : kRunaway);
        int busyTicks = 0;
        bool sent = false;
        // Called when the program lets waiting events through. Calls outside a run are ignored,
        // which the null window and the busy cursor depth tell. Inside one, it checks that the
        // window is in its running state and then cancels once, from within the still unfinished
        // click in run().
        desk.setProcessEventsHook([&] {
            if (!bench || desk.busyCursorDepth() == 0) return;
            ++busyTicks;
            EXPECT_TRUE(bench->running());
            EXPECT_TRUE(bench->stopButton()->isEnabled());
            EXPECT_FALSE(bench->findChild<QPushButton*>("cmdRun")->isEnabled());
            if (sent || way == Way::TimeLimit) return;
            sent = true;
            if (way == Way::Stop)
                QTest::mouseClick(bench->stopButton(), Qt::LeftButton);
            else
                QTest::keyClick(bench->recordBox(), Qt::Key_Escape);
        });
        run();
        // The hook refers to variables of this pass of the loop, so it must be gone before they
        // are, and the next run must not meet it.
        desk.setProcessEventsHook({});
        EXPECT_GE(busyTicks, 1) << "events ran under the busy cursor";
        EXPECT_EQ(desk.busyCursorDepth(), 0);
        EXPECT_TRUE(messages().contains("cancelled")) << messages().toStdString();
        // After a cancelled insert SQLite has already ended the transaction itself. The bench must
        // not take that for a commit by the rule, which would give a false warning.
        EXPECT_FALSE(messages().contains("ended the test's transaction")) << messages().toStdString();
        EXPECT_EQ(db.scalar("select count(*) from Scratch"), "0");
        EXPECT_EQ(db.scalar("select count(*) from tkiv_AlertOutput"), "0");
        EXPECT_TRUE(desk.events().empty()) << "no box";
        EXPECT_FALSE(bench->running());
        EXPECT_FALSE(bench->stopButton()->isEnabled());

        // The same window runs the next rule as usual.
        draft.sCriteria = "select 'Again' as KEYWORD, 'd' as DESCRIPTION";
        bench->findChild<QPushButton*>("cmdRun")->click();
        ASSERT_EQ(bench->previews().size(), 1u);
        EXPECT_EQ(bench->previews()[0]->Keyword(), "Again");
        EXPECT_EQ(messages(), "");
    }
}

// Whatever the rule does with transactions, the bench rolls back what it can and says when a
// write of the rule may have stayed.
TEST_F(RuleBenchTest, ARuleThatEndsOrOpensTransactionsIsToldOrRolledBack) {
    // A transaction begun inside the bench's own is nested. Its commit leaves the outer one open,
    // so the last two cases end with 0 rows and no message. The first two commit the bench's
    // transaction itself, so row 1 stays. In the second case row 2 goes into the transaction the
    // rule opened afterwards, and the bench rolls that back, so 1 row is left and not 2.
    const struct {
        const char* name;
        const char* criteria;
        const char* scratchAfter;  // rows of the rule's writes left in the database
        bool told;                 // the bench says the rule ended its transaction
    } cases[] = {
        {"commit", "insert into dbo.Scratch values (1);\ncommit tran", "1", true},
        {"commit and begin again",
         "insert into dbo.Scratch values (1);\ncommit tran;\nbegin tran;\n"
         "insert into dbo.Scratch values (2)",
         "1", true},
        {"begin without an end", "begin tran;\ninsert into dbo.Scratch values (1)", "0", false},
        {"its own transaction, ended", "begin tran;\ninsert into dbo.Scratch values (1);\n"
         "commit tran", "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases leave a row behind, which would spoil the count of the next.
        db.exec("delete from dbo.Scratch");
        draft.sCriteria = QString::fromUtf8(c.criteria) +
                          "\nselect 'Row' as KEYWORD, 'd' as DESCRIPTION";
        const kiv::RuleTestResult result =
            kiv::RuleBench(*connection).test(draft, "100", "JSMITH");
        EXPECT_EQ(db.scalar("select count(*) from Scratch"), c.scratchAfter);
        const QString errors = result.errors.join('|');
        EXPECT_EQ(errors.contains("ended the test's transaction"), c.told) << errors.toStdString();
        EXPECT_EQ(result.alerts.size(), 1u) << errors.toStdString();
        // The connection is left outside any transaction, with nothing of the bench's.
        EXPECT_NO_THROW(connection->execute("begin tran"));
        EXPECT_NO_THROW(connection->execute("rollback tran"));
    }
}

TEST_F(RuleBenchTest, TestAllRulesGoesOnPastACancelledRule) {
    addRule(kRunaway);
    addRule("select 'Quick' as KEYWORD, 'd' as DESCRIPTION");
    bool sent = false;
    desk.setProcessEventsHook([&] {
        // Escape is sent once, during the first rule. It cancels that rule and not the whole run,
        // so the second one is still read and has no error.
        if (sent || !bench || desk.busyCursorDepth() == 0) return;
        sent = true;
        QTest::keyClick(bench->rowGrid(), Qt::Key_Escape);
    });
    window().open("100", "JSMITH");
    window().findChild<QPushButton*>("cmdRunAll")->click();
    desk.setProcessEventsHook({});
    ASSERT_EQ(bench->rowGrid()->rowCount(), 2);
    // A cancelled rule is sorted by the time it took until then, which puts it before the quick
    // one.
    EXPECT_TRUE(cell(0, "Description").startsWith("with recursive")) << "the slow one first";
    EXPECT_TRUE(cell(0, "Errors").contains("cancelled"));
    EXPECT_EQ(cell(1, "Description"), "select 'Quick' as KE");
    EXPECT_EQ(cell(1, "Rows"), "1");
    EXPECT_EQ(cell(1, "Errors"), "");
    EXPECT_TRUE(messages().startsWith("rule 1: The rule was cancelled")) << messages().toStdString();
}

}  // namespace
