// Rule execution: placeholders, direct rows, output-table rows, acceptance and the slot limit.
#include "PanelFixture.h"

namespace paneltest {
namespace {

// The rule puts no quotes around {id}, @user or @URL, so the panel has to supply complete SQL
// values. A bare O'Brien would break the statement and leave no alert to compare.
TEST_F(PanelTest, RecordIdWithQuoteReachesTheRuleExactly) {
    addRule("select {id} as KEYWORD, @user as DESCRIPTION, @URL as LOG_TEXT");
    host.values["lvSession.CurrentId"] = "O'Brien";
    kiv::ctlKIV& p = start();
    ASSERT_EQ(p.alertCount(), 1);
    EXPECT_EQ(p.alert(0).sKeyword, "O'Brien");
    EXPECT_EQ(p.alert(0).sDescription, "JSMITH");
    EXPECT_EQ(p.alert(0).sLogText, "iMIS4.LBR");
}

// A record ID inside a bracketed name: every "]" in it is doubled, and the engine reads "]]" as
// one, so the name is the ID whatever it holds, and nothing of it runs.
TEST_F(PanelTest, RecordIdWithBracketsMakesABracketedNameExactly) {
    // The derived table names its column after the ID and the outer select reads it by that same
    // name, so the keyword comes back only if both bracketed names and the plain value are all
    // written correctly.
    addRule("select [{id}] as KEYWORD, 'd' as DESCRIPTION from (select {id} as [{id}])");
    for (const char* id : {"a]b", "]", "x]]]", "a b", "\"", "a]; delete from dbo.tkiv_AlertDefinitions; --"}) {
        SCOPED_TRACE(id);
        host.values["lvSession.CurrentId"] = id;
        // Drops the panel of the ID before, so that start() builds a new one for this ID while the
        // single rule stays in the database.
        panels.clear();
        kiv::ctlKIV& p = start();
        ASSERT_EQ(p.alertCount(), 1);
        EXPECT_EQ(p.alert(0).sKeyword, id);
        EXPECT_TRUE(boxes().empty()) << boxes().front().toStdString();
    }
    // The rule row is still there, so the delete inside the last ID was taken as part of a name.
    EXPECT_EQ(db.scalar("select count(*) from tkiv_AlertDefinitions"), "1");
}

// Column names match in any case and the unknown Notes is passed over. A rule that selects no
// EVENT_TYPE or KEY_VALUE gets the record's own, ID and 100; the second rule shows that selected
// ones win.
TEST_F(PanelTest, DirectRowsConvertByColumnName) {
    addRule(
        "select 'Kw' as keyword, 'Desc' as Description, 'x' as Notes, '2.5' as RANK, '7' as ICON, "
        "'true' as PLAY_SOUND, '0' as AUTO_POPUP, 3 as AUTO_ACTION, 'clip' as CLIPBOARD_TEXT, "
        "'first' as KEYWORD2, 'a' as TITLE_TEXT, 'b' as TITLE_TEXT");
    addRule("select 'K2' as KEYWORD, 'D2' as DESCRIPTION, 'OTHER' as EVENT_TYPE, 'k' as KEY_VALUE");
    kiv::ctlKIV& p = start();
    ASSERT_EQ(p.alertCount(), 2);
    const kivdetail::AlertOutput& a = p.alert(0);
    EXPECT_EQ(a.sKeyword, "Kw");
    EXPECT_EQ(a.sEventType, "ID");
    EXPECT_EQ(a.sKeyValue, "100");
    EXPECT_EQ(a.iRank, 2) << "halves to even";
    EXPECT_EQ(a.iIcon, 7);
    EXPECT_TRUE(a.bPlaySound);
    EXPECT_FALSE(a.bAutoPopup);
    // A number other than 0 counts as true, not just 1.
    EXPECT_TRUE(a.bAutoAction);
    EXPECT_EQ(a.sClipboardText, "clip");
    EXPECT_EQ(a.sTitleText, "b") << "the later column wins";
    EXPECT_EQ(a.sTooltipText, "Desc");
    EXPECT_GT(a.lSeqn, 0);
    EXPECT_EQ(p.alert(1).sEventType, "OTHER");
    EXPECT_EQ(p.alert(1).sKeyValue, "k");
}

TEST_F(PanelTest, DirectRowConversionFailuresAreReportedAndTheRowGoesOn) {
    addRule(
        "select 'Kw' as KEYWORD, 'Desc' as DESCRIPTION, 'high' as RANK, NULL as ICON, "
        "'maybe' as AUTO_POPUP, 'tip' as TOOLTIP_TEXT");
    kiv::ctlKIV& p = start();
    // Keeps only reports that name RunAlertRules, so the count below does not depend on other
    // messages.
    std::vector<QString> reports;
    for (const QString& t : boxes())
        if (t.contains("in KIV.ctlKIV.RunAlertRules at line ")) reports.push_back(t);
    // RANK and AUTO_POPUP fail in their conversion (the same failure, reported once with its
    // count at the end of the run), the NULL ICON in the reading before it.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].contains(" at line 240\r\n")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains("(2 times in this run of the rules)"))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[1].contains(" at line 220\r\n")) << reports[1].toStdString();
    ASSERT_EQ(p.alertCount(), 1);
    EXPECT_EQ(p.alert(0).iRank, 32767) << "0 after the failure, then the sort's 32767";
    EXPECT_EQ(p.alert(0).iIcon, 0);
    EXPECT_FALSE(p.alert(0).bAutoPopup);
    EXPECT_EQ(p.alert(0).sTooltipText, "tip");
}

TEST_F(PanelTest, OutputTableRowsFollowTheDirectRowsAndOnlyOwnRowsAreRead) {
    // Two kinds of placeholder meet here: arg() fills %1 to %3 now, while {id} is left for the
    // panel to fill when the rule runs. %3 has no quotes around it, so that either '' or NULL can
    // be passed.
    const QString insert =
        "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, ICON, KEYWORD, "
        "DESCRIPTION, TOOLTIP_TEXT, TITLE_TEXT, CLIPBOARD_TEXT, CLIPBOARD_DESCRIPTION, "
        "ACTION_TEXT, "
        "ACTION_DESCRIPTION, ACTION_TYPE, LOG_TEXT, PLAY_SOUND, AUTO_POPUP, AUTO_CLIPBOARD, "
        "AUTO_ACTION) values (%1, 'ID', {id}, 5, 12, '%2', 'line1' || char(13) || 'line2', '', %3, "
        "NULL, '', '', '', '', '', 0, 1, 0, 0)";
    addRule("select 'Direct' as KEYWORD, 'd' as DESCRIPTION, 9 as RANK");
    addRule(insert.arg("@@spid", "Written", "''"), "SQLSilent");
    addRule(insert.arg("@@spid", "NullTitle", "NULL"));
    // A row of another connection stays out.
    sql(QString(insert).replace("{id}", "'100'").arg("99999", "Foreign", "''"));
    kiv::ctlKIV& p = start();
    ASSERT_EQ(p.alertCount(), 3);
    // Rank decides the order: both written rows have 5 and come before Direct with 9, although its
    // rule was added first. Rows of equal rank keep the order of their rules.
    EXPECT_EQ(keywords(p), (QStringList{"Written", "NullTitle", "Direct"}));
    const kivdetail::AlertOutput& w = p.alert(0);
    // A row read from the output table carries no rule number, where a direct row has a positive
    // one.
    EXPECT_EQ(w.lSeqn, -1);
    EXPECT_EQ(w.iIcon, 12);
    EXPECT_TRUE(w.bAutoPopup);
    // CLIPBOARD_TEXT is NULL in both rows and reads as empty text without a report, unlike a NULL
    // TITLE_TEXT. The single report expected below depends on that difference.
    EXPECT_EQ(w.sClipboardText, "");
    // The row's tooltip is empty, so it is made from the description: the text before the first
    // char(13), plus a mark that more follows.
    EXPECT_EQ(w.sTooltipText, "line1 (more)");
    const std::vector<QString> texts = boxes();
    const auto reports = std::count_if(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains("in KIV.ctlKIV.RunAlertRules at line ");
    });
    EXPECT_EQ(reports, 1) << "only the NULL title is reported";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains("in KIV.ctlKIV.RunAlertRules at line 400\r\n");
    }));
}

// An empty keyword, description or event type rejects a row, so the first three rules give nothing
// and the last two fill slots 0 and 1.
TEST_F(PanelTest, AcceptanceAndDefaultTooltip) {
    addRule("select '' as KEYWORD, 'd' as DESCRIPTION");
    addRule("select 'K' as KEYWORD, '' as DESCRIPTION");
    addRule("select 'K' as KEYWORD, 'd' as DESCRIPTION, '' as EVENT_TYPE");
    addRule("select 'Starts' as KEYWORD, char(13) || 'x' as DESCRIPTION");
    addRule("select 'Two' as KEYWORD, 'a' || char(13) || char(10) || 'b' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    ASSERT_EQ(p.alertCount(), 2);
    // With the line break at the very start there is no first line to cut out, so the description
    // is taken whole.
    EXPECT_EQ(p.alert(0).sTooltipText, QString("\rx"));
    EXPECT_EQ(p.alert(1).sTooltipText, "a (more)");
    // Slot 2 lies past the count of 2 but can still be read, and it has to be blank.
    EXPECT_TRUE(p.alert(2).sKeyword.isEmpty()) << "rejected rows leave no trace";
}

// One run of the limit test: how many rows the counting rule returns, then the alerts and warnings
// expected once the rule after it has added its one row.
struct LimitCase {
    int rows;
    int count;
    int warnings;
};

class LimitTest : public PanelTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, AtMost101AlertsAndOneWarning) {
    addCountingRule(GetParam().rows);
    addRule("select 'After' as KEYWORD, 'd' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    EXPECT_EQ(p.alertCount(), GetParam().count);
    int warnings = 0;
    // Picks the warning by its title, so that other boxes do not change the count.
    for (const auto& b : desk.messageBoxes())
        if (b.title == "Maximum alerts exceeded") {
            ++warnings;
            EXPECT_EQ(b.text,
                      "Critical error!  Exceeded maximum number of alert outputs for this record!");
            EXPECT_EQ(b.icon, plat::MsgIcon::Exclamation);
        }
    EXPECT_EQ(warnings, GetParam().warnings);
}

// The extra rule makes 99 rows into 100 alerts, without a warning. With 100 rows the total is
// exactly 101: nothing is lost, yet the warning appears, so it belongs to filling the last slot.
// With 5000 rows the count stays at 101 and the warning is not repeated.
INSTANTIATE_TEST_SUITE_P(Rows, LimitTest,
                         ::testing::Values(LimitCase{99, 100, 0}, LimitCase{100, 101, 1},
                                           LimitCase{5000, 101, 1}));

TEST_F(PanelTest, FailingRuleIsReportedAndTheNextRuns) {
    addRule("select from nowhere");
    addRule("select 'Ok' as KEYWORD, 'd' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    EXPECT_EQ(keywords(p), QStringList{"Ok"});
    const std::vector<QString> texts = boxes();
    // A rule that cannot run is reported under FetchRS, whereas a bad value in a row is reported
    // under RunAlertRules.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.contains("FetchRS"); }));
}

}  // namespace
}  // namespace paneltest
