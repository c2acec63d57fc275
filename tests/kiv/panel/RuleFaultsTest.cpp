// Rule runs under faults: an output table that cannot be cleared, the same failure over many
// rows, and rules that do not end (stopped by the user or by the time limit).
#include <QFile>
#include <QTest>

#include "PanelFixture.h"

namespace paneltest {
namespace {

const char* const kDirect = "select 'D ' || {id} as KEYWORD, 'direct' as DESCRIPTION";
const char* const kOutput =
    "insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, KEYWORD, DESCRIPTION) "
    "values (@@spid, 'ID', {id}, 'O ' || {id}, 'output')";
const char* const kRunaway =
    "with recursive c(x) as (select 1 union all select x + 1 from c) "
    "select count(*) as KEYWORD, 'never' as DESCRIPTION from c";

// The rows of the record before can never be shown for this one: when the output table cannot
// be cleared, it is not read in that run.
TEST_F(PanelTest, OutputTableThatCannotBeClearedIsNotRead) {
    addRule(kDirect);
    addRule(kOutput);
    kiv::ctlKIV& p = start();
    ASSERT_EQ(keywords(p), QStringList({"D 100", "O 100"}));
    // The delete fails from now on, as on a full disk; inserts still work.
    sql("create trigger fail_delete before delete on tkiv_AlertOutput "
        "begin select raise(abort, 'database or disk is full'); end");
    notice(p, "200");
    EXPECT_EQ(keywords(p), QStringList({"D 200"}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].contains("disk is full")) << boxes()[0].toStdString();
}

TEST_F(PanelTest, TheSameFailureIsReportedOncePerRunWithItsCount) {
    // Three NULL columns in each of four rows: twelve times the same failure of one rule.
    addRule(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4) "
        "select null as KEYWORD, null as DESCRIPTION, null as TITLE_TEXT from n");
    addRule("select null as KEYWORD, 'd' as DESCRIPTION");
    start();
    ASSERT_EQ(boxes().size(), 2u) << boxes().size();
    EXPECT_TRUE(boxes()[0].startsWith("Invalid use of Null")) << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].contains("12 times")) << boxes()[0].toStdString();
    EXPECT_FALSE(boxes()[1].contains("times")) << boxes()[1].toStdString();
}

// While the rules run the panel shows the busy cursor and takes Escape or a press on Refresh
// as the order to stop the running rule; the other rules still run.
TEST_F(PanelTest, EscapeOrRefreshStopsTheRunningRule) {
    for (const bool byRefresh : {false, true}) {
        desk.clear();
        addRule(kRunaway);
        addRule(kDirect);
        kiv::ctlKIV* panel = nullptr;
        bool sent = false;
        desk.setProcessEventsHook([&] {
            if (sent || !panel || desk.busyCursorDepth() == 0) return;
            sent = true;
            if (byRefresh)
                QTest::mousePress(refreshButton(*panel), Qt::LeftButton);
            else
                QTest::keyClick(panel, Qt::Key_Escape);
        });
        panels.push_back(std::make_unique<kiv::ctlKIV>());
        panel = panels.back().get();
        panel->setHostEventSink(&host);
        panel->XtenderInit();
        desk.setProcessEventsHook({});
        EXPECT_TRUE(sent);
        EXPECT_EQ(keywords(*panel), QStringList({"D 100"})) << byRefresh;
        ASSERT_EQ(boxes().size(), 1u) << byRefresh;
        EXPECT_TRUE(boxes()[0].contains("cancelled")) << boxes()[0].toStdString();
        EXPECT_GE(desk.busyCursorCount(), 1);
        EXPECT_EQ(desk.busyCursorDepth(), 0);
        panels.clear();
        modSubroutines::ReleaseConnection();
        modSubroutines::ResetModuleState();
        sql("delete from tkiv_AlertDefinitions");
    }
}

// Events that run while the rules run (a long rule) show the emptied page, not the alerts of
// the refresh before; the page shown afterwards has the new ones.
TEST_F(PanelTest, ThePageShowsEmptiedWhileTheRulesRun) {
    addRule(kDirect);
    kiv::ctlKIV& p = start();
    p.show();
    addRule(kRunaway);
    auto* label = detail(p, 0)->findChild<QLabel*>("lblKeyword");
    ASSERT_EQ(label->text(), "D 100");
    bool seen = false, emptied = false;
    desk.setProcessEventsHook([&] {
        if (seen || desk.busyCursorDepth() == 0) return;
        seen = true;
        emptied = label->isHidden() && label->text().isEmpty() && alertIcon(p, 0)->icon() == 0;
        QTest::keyClick(&p, Qt::Key_Escape);
    });
    notice(p, "200");
    desk.setProcessEventsHook({});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(emptied);
    EXPECT_EQ(label->text(), "D 200");
    EXPECT_FALSE(label->isHidden());
}

TEST_F(PanelTest, RuleTimeLimitStopsARuleThatRunsTooLong) {
    db.setParameter("PEVO.KIV.RuleTimeLimit", "1");
    addRule(kRunaway);
    addRule(kDirect);
    kiv::ctlKIV& p = start();
    EXPECT_EQ(keywords(p), QStringList({"D 100"}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].contains("cancelled")) << boxes()[0].toStdString();
}

// While the database file is gone, the first refresh says so and the later ones are quiet; the
// panel shows why in place of the alerts and works again, without a word, once the file is back.
TEST_F(PanelTest, OneNoticeWhileTheDatabaseIsAway) {
    addRule(kDirect);
    addRule(kOutput);
    kiv::ctlKIV& p = start();
    ASSERT_EQ(keywords(p), QStringList({"D 100", "O 100"}));
    ASSERT_TRUE(boxes().empty()) << boxes().front().toStdString();

    const QString away = db.dataSource() + ".away";
    ASSERT_TRUE(QFile::rename(db.dataSource(), away));
    notice(p, "200");
    ASSERT_EQ(boxes().size(), 1u) << boxes().back().toStdString();
    EXPECT_TRUE(boxes()[0].contains("deleted or replaced")) << boxes()[0].toStdString();
    for (const char* id : {"300", "300", "400"}) notice(p, id, "1");
    QTest::mousePress(refreshButton(p), Qt::LeftButton);
    EXPECT_EQ(boxes().size(), 1u) << allBoxes();
    EXPECT_EQ(p.alertCount(), 0);
    EXPECT_EQ(detail(p, 0)->Keyword(), "Database not reachable");
    ASSERT_FALSE(modSubroutines::DatabaseAwayReason().isEmpty());
    EXPECT_TRUE(detail(p, 0)->Description().contains(modSubroutines::DatabaseAwayReason()))
        << detail(p, 0)->Description().toStdString();
    EXPECT_EQ(alertIcon(p, 0)->icon(), 1);
    EXPECT_EQ(host.title(), "ID 400");

    ASSERT_TRUE(QFile::rename(away, db.dataSource()));
    notice(p, "400");
    EXPECT_EQ(boxes().size(), 1u) << boxes().back().toStdString();
    EXPECT_EQ(keywords(p), QStringList({"D 400", "O 400"}));
    EXPECT_EQ(shownKeywords(p), QStringList({"D 400", "O 400"}));
    EXPECT_NE(detail(p, 0)->Keyword(), "Database not reachable");
}

// The disk fills up (a page limit on the panel's own connection stands in for it): the refresh
// that meets it says so once, later ones stay quiet and show why in place of the alerts, and
// once there is room again the next refresh works without a word.
TEST_F(PanelTest, AFullDiskIsToldOnceAndThePanelWorksAgainWhenThereIsRoom) {
    sql("create table Filler (ID text, B blob)");
    addRule(kDirect);
    addRule("insert into Filler values ({id}, randomblob(20000))");  // new pages every time
    kiv::ctlKIV& p = start();
    ASSERT_EQ(keywords(p), QStringList({"D 100"}));
    ASSERT_TRUE(boxes().empty()) << boxes().front().toStdString();
    plat::db::Connection* panel = modSubroutines::SharedConnectionIfOpen();
    ASSERT_NE(panel, nullptr);
    panel->execute(QStringLiteral("pragma max_page_count = 1"));  // no page more than now

    notice(p, "200");
    ASSERT_EQ(boxes().size(), 1u) << allBoxes();
    EXPECT_TRUE(boxes()[0].contains("full")) << boxes()[0].toStdString();
    for (const char* id : {"300", "300", "400"}) notice(p, id, "1");
    QTest::mousePress(refreshButton(p), Qt::LeftButton);
    EXPECT_EQ(boxes().size(), 1u) << allBoxes();
    EXPECT_EQ(p.alertCount(), 0);
    EXPECT_EQ(detail(p, 0)->Keyword(), "Database not reachable");
    EXPECT_TRUE(detail(p, 0)->Description().contains("full"))
        << detail(p, 0)->Description().toStdString();

    panel->execute(QStringLiteral("pragma max_page_count = 1000000"));
    notice(p, "500");
    EXPECT_EQ(boxes().size(), 1u) << boxes().back().toStdString();
    EXPECT_EQ(keywords(p), QStringList({"D 500"}));
    EXPECT_EQ(shownKeywords(p), QStringList({"D 500"}));
    EXPECT_EQ(db.scalar("select group_concat(ID) from Filler"), "100,500");
}

// Another session holds the write lock for long (a runaway writing rule elsewhere): a panel
// starts anyway and shows what its reading rules find, without a word; a writing rule waits for
// the lock no longer than the time limit. Once the lock is free, the panel writes as usual.
TEST_F(PanelTest, APanelStartsWhileAnotherSessionHoldsTheWriteLock) {
    db.setParameter("PEVO.KIV.RuleTimeLimit", "1");
    db.setParameter("PEVO.KIV.Version", modSubroutines::LibraryVersionText());
    addRule(kDirect);
    sql("begin tran");
    sql("insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, "
        "ALERT_ID, RuleGroup) values ('select 1', 0, 'held', 'SQL', 'A', '')");
    kiv::ctlKIV& p = start();
    EXPECT_EQ(keywords(p), QStringList({"D 100"}));
    EXPECT_TRUE(boxes().empty()) << boxes()[0].toStdString();

    addRule(kOutput);  // through the holder's transaction: the panel does not see it yet
    sql("commit tran");
    desk.clear();
    notice(p, "101");
    EXPECT_EQ(keywords(p), QStringList({"D 101", "O 101"}));
    EXPECT_TRUE(boxes().empty()) << boxes()[0].toStdString();

    sql("begin tran");
    sql("update dbo.tkiv_AlertDefinitions set DESCRIPTION = 'held again'");
    notice(p, "102");
    sql("rollback tran");
    EXPECT_EQ(keywords(p), QStringList({"D 102"}));
    ASSERT_FALSE(boxes().empty());
    EXPECT_TRUE(boxes()[0].contains("cancelled")) << boxes()[0].toStdString();
}

// A NUL in the record ID or at the end of a rule's text is no reason to hang or to fail.
TEST_F(PanelTest, NulCharactersInRuleAndRecordId) {
    addRule(QStringLiteral("select 'K' || {id} as KEYWORD, 'd' as DESCRIPTION;") + QChar(0));
    host.values["lvSession.CurrentId"] = QString::fromUtf8("1\0002", 3);
    kiv::ctlKIV& p = start();
    EXPECT_TRUE(boxes().empty()) << boxes().front().toStdString();
    EXPECT_EQ(keywords(p), QStringList({QString::fromUtf8("K1\0002", 4)}));
}

}  // namespace
}  // namespace paneltest
