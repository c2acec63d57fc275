// Start-up, the single-instance guard, the looks and the host protocol of the panel.
#include "PanelFixture.h"

namespace paneltest {
namespace {

using Kind = plat::RecordingDesktopServices::Event::Kind;

// Pins the whole start-up sequence, including that the current ID is read last, after the
// connection values, the user and the version.
TEST_F(PanelTest, StartUpReadsHostValuesInOrderAndShowsTheCurrentRecord) {
    addRule("select 'Unpaid' as KEYWORD, 'Invoice open' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    const std::vector<QString> expected{"lvSession.SQLHostName",   "lvSession.SQLDatabase",
                                        "lvSession.SQLUserId",     "lvSession.SQLUserPassword",
                                        "lvSession.LevelSystem",   "lvSession.UserId",
                                        "lvSession.MasterVersion", "lvSession.CurrentId"};
    EXPECT_EQ(host.reads, expected);
    // At least two titles are expected because start-up sets one of its own before the record's
    // title replaces it.
    ASSERT_GE(host.titles.size(), 2u);
    EXPECT_EQ(host.titles.front(), "Norvale");
    EXPECT_EQ(host.title(), "ID 100");
    EXPECT_EQ(host.notices, std::vector<QString>{"nNewId"});
    EXPECT_EQ(host.closeSelf, 0);
    EXPECT_EQ(modSubroutines::sAuthID(), "JSMITH");
    EXPECT_EQ(keywords(p), QStringList{"Unpaid"});
    EXPECT_EQ(p.firstShown(), 1);
    EXPECT_EQ(p.lastId(), "100");
    EXPECT_FALSE(kiv::PanelSession::panelInitialised()) << "10.6 hosts run several panels";
}

// The data source is altered so that opening it fails. The panel must then ask to be closed
// exactly once and stop before it subscribes or reads the current ID.
TEST_F(PanelTest, FailedConnectionClosesWithoutSubscribing) {
    host.values["lvSession.SQLHostName"] = db.dataSource() + ".missing.db";
    kiv::ctlKIV& p = start();
    EXPECT_EQ(host.closeSelf, 1);
    EXPECT_TRUE(host.notices.empty());
    EXPECT_EQ(host.readsOf("lvSession.CurrentId"), 0);
    EXPECT_EQ(p.alertCount(), 0);
}

// The first panel has neither a host nor a started session, so the answer may depend on neither.
// The second is called by name through invoke().
TEST_F(PanelTest, TestAnswersOneBeforeAndAfterStartUp) {
    kiv::ctlKIV before;
    EXPECT_EQ(before.Test(), 1);
    std::vector<plat::Value> none;
    EXPECT_EQ(start().invoke("Test", none, plat::CallKind::Method).toInt32(), 1);
}

// First panel, second panel, termination of both, third panel, for each host version.
struct GuardCase {
    const char* version;
    const char* look;
    // Whether a second panel may run while the first is still alive.
    bool secondRuns;
    bool unknownVersionBox;
};

// Joins the panel fixture to the parameter interface, so each version gets a fresh database and
// reset module state.
class GuardTest : public PanelTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, SecondPanelFollowsTheHostVersion) {
    const GuardCase c = GetParam();
    host.values["lvSession.MasterVersion"] = c.version;
    kiv::ctlKIV& first = start();
    EXPECT_EQ(first.visualMode(), c.look);
    // Counts by title, since the desktop may have recorded other boxes during start-up, and checks
    // the wording of each match on the way.
    auto unknownBoxes = [&] {
        int n = 0;
        for (const auto& b : desk.messageBoxes())
            if (b.title == "Unknown iMIS version") {
                ++n;
                EXPECT_EQ(b.text,
                          "This version of KIV has not been\r\ntested on iMIS versions prior to "
                          "4.41.\r\nThe application may not perform correctly.");
                EXPECT_EQ(b.icon, plat::MsgIcon::Information);
            }
        return n;
    };
    EXPECT_EQ(unknownBoxes(), c.unknownVersionBox ? 1 : 0);

    // Clears what the first panel left behind, so the checks below concern the second alone.
    host.reads.clear();
    host.closeSelf = 0;
    kiv::ctlKIV& second = start();
    if (c.secondRuns) {
        EXPECT_EQ(host.closeSelf, 0);
        EXPECT_EQ(second.lastId(), "100");
    } else {
        EXPECT_EQ(host.closeSelf, 1);
        EXPECT_TRUE(host.reads.empty()) << "a duplicate reads no host value";
        EXPECT_TRUE(kiv::PanelSession::duplicatePanel());
        // The duplicate is the last one in the vector, so only it is destroyed, and the reference
        // second must not be used afterwards.
        panels.pop_back();  // the duplicate terminates; the first stays registered
        EXPECT_TRUE(kiv::PanelSession::panelInitialised());
        EXPECT_FALSE(kiv::PanelSession::duplicatePanel());
    }
    // Once every registered panel has ended, the guard must be free again, or the third panel
    // would be turned away as a duplicate.
    panels.clear();
    EXPECT_FALSE(kiv::PanelSession::panelInitialised());

    // Ending the panels raised close events of its own, so the count starts again at zero.
    host.closeSelf = 0;
    kiv::ctlKIV& third = start();
    EXPECT_EQ(host.closeSelf, 0);
    EXPECT_EQ(third.lastId(), "100");
}

// Only 10.6.15 admits a second panel; the later 20.2.1 does not, though it has the same look.
// 4.2.0 lies below 4.41 and brings the version box, while an empty version gets look "10" without
// a box.
INSTANTIATE_TEST_SUITE_P(HostVersions, GuardTest,
                         ::testing::Values(GuardCase{"4.41.3", "4", false, false},
                                           GuardCase{"10.6.15", "10", true, false},
                                           GuardCase{"20.2.1", "10", false, false},
                                           GuardCase{"4.2.0", "4", false, true},
                                           GuardCase{"", "10", false, false}));

// Version 4.41.3 is used because the guard is held there. A panel destroyed without XtenderInit
// must not release the registration of the one that is running.
TEST_F(PanelTest, PanelThatNeverStartedLeavesTheGuardAlone) {
    host.values["lvSession.MasterVersion"] = "4.41.3";
    start();
    { kiv::ctlKIV unused; }
    EXPECT_TRUE(kiv::PanelSession::panelInitialised());
}

TEST_F(PanelTest, TerminationRaisesCloseSelf) {
    start();
    // Zeroed after start-up, so the one event counted below can only come from the panel's
    // destruction.
    host.closeSelf = 0;
    panels.clear();
    EXPECT_EQ(host.closeSelf, 1);
}

// Leading blanks are skipped and reading stops where the number ends: "9.9e" is read as 9.9 and
// rounds to 10. Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Text without a
// leading number gives 0.
TEST(PanelLevel, LeadingNumberRoundedHalvesToEven) {
    const std::pair<const char*, int> cases[] = {{"8", 8},   {"abc", 0}, {"", 0},    {" 7x", 7},
                                                 {"2.5", 2}, {"3.5", 4}, {"-1", -1}, {"9.9e", 10}};
    for (const auto& [text, level] : cases)
        EXPECT_EQ(kiv::PanelSession::LevelFromText(text), level) << text;
}

// The level reaches the version check: from 8 up the change reminder asks to be cleared.
TEST_F(PanelTest, LevelFromTheHostReachesTheVersionCheck) {
    // "Admin" has no leading number and so counts as level 0, which gets the milder warning; "8"
    // just reaches the limit. The answer is queued before start() because the box appears during
    // start-up.
    db.setParameter("System_Control.Version", "20.1.1");
    for (const auto& [level, title] :
         {std::pair{"8", "Sanity Check"}, std::pair{"Admin", "Non-critical warning"}}) {
        host.values["lvSession.LevelSystem"] = level;
        desk.clear();
        desk.answerNext(plat::MsgAnswer::No);
        start();
        ASSERT_FALSE(desk.messageBoxes().empty()) << level;
        EXPECT_EQ(desk.messageBoxes().front().title, title) << level;
        panels.clear();
    }
}

// The rule is changed after start-up, so a rerun would show as B in place of A. A name in the
// wrong case must not even read the ID, and "1 " with its trailing blank must not force a rerun.
TEST_F(PanelTest, NotifyListenerActsOnlyOnTheExactNotice) {
    addRule("select 'A' as KEYWORD, 'd' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    sql("update dbo.tkiv_AlertDefinitions set CRITERIA = 'select ''B'' as KEYWORD, ''d'' as "
        "DESCRIPTION'");
    const int idReads = host.readsOf("lvSession.CurrentId");
    p.NotifyListener("nnewid", "1", {}, {}, {});
    EXPECT_EQ(host.readsOf("lvSession.CurrentId"), idReads);
    p.NotifyListener("nNewId", "1 ", {}, {}, {});
    EXPECT_EQ(keywords(p), QStringList{"A"}) << "\"1 \" does not force";
    EXPECT_FALSE(scrollAlerts(p)->isEnabled());
    EXPECT_EQ(scrollAlerts(p)->Value(), 1);
    // The same forced notice, this time by name through invoke() with all five arguments, does run
    // the rules again.
    std::vector<plat::Value> args{"nNewId", "1", "", "", ""};
    p.invoke("NotifyListener", args, plat::CallKind::Method);
    EXPECT_EQ(keywords(p), QStringList{"B"});
}

// The panel is never started, so these are the places given at construction. detDetail(5) lies at
// x 152, beyond the panel's width of 148, and is hidden as well.
TEST_F(PanelTest, FormElementsKeepTheirPlaces) {
    kiv::ctlKIV p;
    EXPECT_EQ(p.findChild<QWidget*>("detDetail(3)")->geometry(), QRect(0, 120, 144, 41));
    EXPECT_EQ(p.findChild<QWidget*>("detDetail(5)")->pos(), QPoint(152, 96));
    EXPECT_TRUE(p.findChild<QWidget*>("detDetail(5)")->isHidden());
    EXPECT_EQ(p.findChild<QWidget*>("picAlertIcon(4)")->geometry(), QRect(20, 168, 32, 32));
    EXPECT_EQ(p.findChild<QWidget*>("udScrollAlerts")->geometry(), QRect(52, 212, 20, 25));
    EXPECT_EQ(p.findChild<QPushButton*>("cmdRefresh")->text(), "Refresh");
    EXPECT_EQ(p.findChild<QWidget*>("lblMore")->geometry(), QRect(76, 216, 53, 17));
    EXPECT_EQ(p.findChild<QWidget*>("lblFixedText")->pos(), QPoint(2, 240));
    EXPECT_EQ(p.size(), QSize(148, 304));
    EXPECT_EQ(p.palette().color(QPalette::Window), QColor(255, 255, 248));
}

}  // namespace
}  // namespace paneltest
