// The refresh cycle: when the rules run again, the no-record notice, the overview text, the
// Refresh button and nested refreshes.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "PanelFixture.h"

namespace paneltest {
namespace {

class RefreshTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        addRule("select 'Old' as KEYWORD, 'd' as DESCRIPTION");
    }
    // Changes the rule so that a rerun is visible in the keywords.
    void changeRule() {
        sql("update dbo.tkiv_AlertDefinitions set CRITERIA = "
            "'select ''New'' as KEYWORD, ''d'' as DESCRIPTION'");
    }
};

TEST_F(RefreshTest, SameIdReusesTheTableAndForceReruns) {
    kiv::ctlKIV& p = start();
    changeRule();
    notice(p, "100");
    EXPECT_EQ(keywords(p), QStringList{"Old"});
    EXPECT_EQ(shownKeywords(p), QStringList{"Old"}) << "the stored alerts are shown again";
    notice(p, "100", "1");
    EXPECT_EQ(keywords(p), QStringList{"New"});
    sql("update dbo.tkiv_AlertDefinitions set CRITERIA = 'select {id} as KEYWORD, ''d'' as "
        "DESCRIPTION'");
    notice(p, "200");
    EXPECT_EQ(keywords(p), QStringList{"200"});
    EXPECT_EQ(p.lastId(), "200");
}

TEST_F(RefreshTest, NoRecordShowsTheNoticeAndKeepsTheTable) {
    kiv::ctlKIV& p = start();
    const QString more = moreLabel(p)->text();
    changeRule();
    notice(p, "");
    kivdetail::ctlAlertDetail* d = detail(p, 0);
    EXPECT_EQ(d->KeyValue(), "0");
    EXPECT_EQ(d->AlertType(), "ID");
    EXPECT_EQ(d->Keyword(), "No current iMIS record");
    EXPECT_EQ(d->toolTip(), "No current iMIS record");
    EXPECT_EQ(d->Description(), "KIV Version 2.02.0000");
    EXPECT_EQ(d->Icon(), 49);
    EXPECT_FALSE(d->Visible()) << "the item's own elements stay hidden";
    EXPECT_FALSE(d->isHidden()) << "its window is shown";
    EXPECT_EQ(alertIcon(p, 0)->icon(), 49);
    EXPECT_EQ(host.title(), "No current ID");
    EXPECT_EQ(fixedTextLabel(p)->text(), "...");
    EXPECT_EQ(moreLabel(p)->text(), more);
    EXPECT_EQ(p.lastId(), "100");
    EXPECT_EQ(keywords(p), QStringList{"Old"});

    notice(p, "100");
    EXPECT_EQ(keywords(p), QStringList{"Old"}) << "back to the same record: no rerun";
    EXPECT_EQ(host.title(), "ID 100");
    EXPECT_EQ(d->toolTip(), "") << "the notice's tooltip leaves with the notice";
}

// Bound (as it is by default) or written in (binding switched off), the overview procedure gets
// the record's ID and the user as they are, record after record.
TEST_F(RefreshTest, OverviewTextGetsTheExactIdAndUser) {
    sql("create procedure dbo.pkiv_calculate_fixed_text @id varchar(100), @user varchar(100) as "
        "select '  ' || @id || '/' || @user || '  '");
    for (const char* binding : {"1", "0"}) {
        db.setParameter("PEVO.KIV.BindRecordValues", binding);
        host.values["lvSession.CurrentId"] = "O'Brien";
        kiv::ctlKIV& p = start();
        EXPECT_EQ(fixedTextLabel(p)->text(), "O'Brien/JSMITH") << binding;
        EXPECT_EQ(host.title(), "ID O'Brien");
        notice(p, "M?2");
        EXPECT_EQ(fixedTextLabel(p)->text(), "M?2/JSMITH") << binding;
        EXPECT_TRUE(boxes().empty());
        // The switch is read once per session.
        panels.clear();
        modSubroutines::ReleaseConnection();
        modSubroutines::ResetModuleState();
    }
}

TEST_F(RefreshTest, RefreshButtonAndOverviewDoubleClick) {
    kiv::ctlKIV& p = start();
    desk.clear();
    changeRule();
    QPushButton* button = refreshButton(p);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(keywords(p), QStringList{"Old"}) << "the keyboard does not refresh";
    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    EXPECT_EQ(keywords(p), QStringList{"Old"});
    ASSERT_EQ(desk.events().size(), 1u);
    EXPECT_EQ(desk.events()[0].kind, plat::RecordingDesktopServices::Event::Kind::ShellOpen);
    EXPECT_EQ(desk.events()[0].operation, "open");
    EXPECT_EQ(desk.events()[0].file, KIV_PRODUCT_URL);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(keywords(p), QStringList{"New"});

    desk.clear();
    QTest::mouseDClick(fixedTextLabel(p), Qt::LeftButton);
    ASSERT_EQ(desk.messageBoxes().size(), 1u);
    EXPECT_EQ(desk.messageBoxes()[0].title, "Overview text");
    EXPECT_EQ(desk.messageBoxes()[0].text, fixedTextLabel(p)->text());
}

// Two presses in quick succession: the second arrives as a double click (press, release,
// double click, release, as the window system delivers them to a widget) and still counts.
TEST_F(RefreshTest, EachPressOfADoubleClickOnRefreshCounts) {
    kiv::ctlKIV& p = start();
    QPushButton* button = refreshButton(p);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(keywords(p), QStringList{"Old"});
    changeRule();
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(keywords(p), QStringList{"New"}) << "the second press refreshes";

    desk.clear();
    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    QTest::mouseDClick(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    ASSERT_EQ(desk.events().size(), 2u);
    for (const auto& e : desk.events())
        EXPECT_EQ(e.kind, plat::RecordingDesktopServices::Event::Kind::ShellOpen);
}

TEST_F(RefreshTest, RulesOfOtherGroupsOrDisabledAreNeverRead) {
    addRule("select 'Off' as KEYWORD, 'd' as DESCRIPTION", "SQL", 0);
    addRule("select 'Web' as KEYWORD, 'd' as DESCRIPTION", "SQL", 1, "'WEB'");
    addRule("select 'Null' as KEYWORD, 'd' as DESCRIPTION", "SQL", 1, "NULL");
    addRule("select 'Lower' as KEYWORD, 'd' as DESCRIPTION", "sql");
    kiv::ctlKIV& p = start();
    EXPECT_EQ(keywords(p), QStringList{"Old"});
}

// A notice for another record arriving while the page is drawn: the newer refresh wins and
// the older one does not write over it.
TEST_F(RefreshTest, NestedRefreshDuringDisplayTakesOver) {
    // Record 100 has three alerts, record 200 one.
    sql("update dbo.tkiv_AlertDefinitions set CRITERIA = 'select {id} || ''-'' || i as KEYWORD, "
        "''d'' as DESCRIPTION, i as RANK from (select 1 as i union all select 2 union all select "
        "3) "
        "where i <= case when {id} = ''100'' then 3 else 1 end'");
    kiv::ctlKIV& p = start();
    int nested = 0;
    desk.setProcessEventsHook([&] {
        if (nested++ == 0) notice(p, "200");
    });
    notice(p, "100", "1");
    desk.setProcessEventsHook({});
    EXPECT_EQ(keywords(p), QStringList{"200-1"});
    EXPECT_EQ(shownKeywords(p), QStringList{"200-1"});
    EXPECT_TRUE(detail(p, 1)->isHidden() || !detail(p, 1)->Visible());
    EXPECT_EQ(moreLabel(p)->text(), "1-1");
    EXPECT_EQ(host.title(), "ID 200");
    EXPECT_EQ(p.lastId(), "200");
}

// A refresh asked for while the rules are automated waits until the run is complete.
TEST_F(RefreshTest, RefreshDuringAutomationWaitsForTheRun) {
    sql("update dbo.tkiv_AlertDefinitions set CRITERIA = 'select {id} as KEYWORD, ''d'' as "
        "DESCRIPTION, ''copy'' as CLIPBOARD_TEXT, 1 as AUTO_CLIPBOARD'");
    kiv::ctlKIV& p = start();
    bool once = true;
    desk.setProcessEventsHook([&] {
        if (std::exchange(once, false)) notice(p, "300");
    });
    notice(p, "200");
    desk.setProcessEventsHook({});
    EXPECT_EQ(keywords(p), QStringList{"300"});
    EXPECT_EQ(shownKeywords(p), QStringList{"300"});
    EXPECT_EQ(p.lastId(), "300");
    EXPECT_EQ(host.title(), "ID 300");
}

}  // namespace
}  // namespace paneltest
