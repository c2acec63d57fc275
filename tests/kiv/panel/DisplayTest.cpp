// Ordering by rank, the page of five, paging, icons, resizing and automation.
#include <QPushButton>
#include <QTest>

#include "PanelFixture.h"
#include "kiv/icons/IconLibrary.h"

namespace paneltest {
namespace {

// The rows of one rule reach the page in rank order (0 counts as 32767; equal ranks change
// places as the exchanges go), empty slots behind them.
TEST_F(PanelTest, AlertsAreOrderedByRank) {
    struct Case {
        const char* rows;  // keyword and rank, in the order the rule returns them
        QStringList order;
        std::vector<int> ranks;
    };
    // In the first case C has to pass A and B: exchanging A with C gives C, B, A, which leaves B
    // before A although both have rank 2. The third case shows that a negative rank sorts in front
    // and is not treated like 0.
    const Case cases[] = {
        {"select 'A' as KEYWORD, 'd' as DESCRIPTION, 2 as RANK union all select 'B', 'd', 2 "
         "union all select 'C', 'd', 1",
         {"C", "B", "A"},
         {1, 2, 2}},
        {"select 'A' as KEYWORD, 'd' as DESCRIPTION, 0 as RANK union all select 'B', 'd', 5",
         {"B", "A"},
         {5, 32767}},
        {"select 'A' as KEYWORD, 'd' as DESCRIPTION, 3 as RANK union all select 'B', 'd', -4 "
         "union all select 'C', 'd', 1",
         {"B", "C", "A"},
         {-4, 1, 3}},
    };
    // One panel serves all cases, so each refresh must also drop what the case before left: the
    // second case has two alerts where the first had three.
    kiv::ctlKIV& p = start();
    for (const Case& c : cases) {
        sql("delete from dbo.tkiv_AlertDefinitions");
        addRule(c.rows);
        p.RefreshAlerts(true);
        std::vector<int> ranks;
        for (int i = 0; i < p.alertCount(); ++i) ranks.push_back(p.alert(i).iRank);
        EXPECT_EQ(keywords(p), c.order);
        EXPECT_EQ(shownKeywords(p), c.order);
        EXPECT_EQ(ranks, c.ranks);
        // Index 100 lies far behind the two or three alerts. An empty slot has the same rank as an
        // alert of rank 0, so the alert count, not the rank, tells them apart.
        EXPECT_EQ(p.alert(100).iRank, 32767) << "empty slots stay behind";
        EXPECT_TRUE(p.alert(100).sKeyword.isEmpty());
    }
}

// What each place's elements show follows every refresh, whether the alert there stayed the same
// (the place is not redrawn), changed, or went away.
TEST_F(PanelTest, ThePlacesShowWhatEachRefreshFound) {
    struct Place {
        const char* keyword;  // the label's caption; empty: an emptied place
        int icon;             // the icon box's picture; 0: none, and the box hidden
        bool clipEnabled;
    };
    // Null `rows` leaves the rules alone and only refreshes again.
    struct Step {
        const char* rows;
        std::vector<Place> places;  // places 0 to 2
    };
    // The steps build on each other. In the third, place 0 keeps its keyword A but changes its
    // icon from 3 to 7 and loses its clipboard text, so comparing keywords alone would wrongly
    // leave it undrawn; place 2 is filled for the first time. The last step empties places 1 and 2
    // again and returns no clipboard column at all.
    const Step steps[] = {
        {"select 'A' as KEYWORD, 'd' as DESCRIPTION, 1 as RANK, 3 as ICON, 'x' as "
         "CLIPBOARD_TEXT union all select 'B', 'd', 2, 5, ''",
         {{"A", 3, true}, {"B", 5, false}, {"", 0, false}}},
        // The same again.
        {nullptr, {{"A", 3, true}, {"B", 5, false}, {"", 0, false}}},
        {"select 'A' as KEYWORD, 'd' as DESCRIPTION, 1 as RANK, 7 as ICON, '' as "
         "CLIPBOARD_TEXT union all select 'C', 'd', 2, 0, 'y' union all select 'D', 'd', 3, 9, ''",
         {{"A", 7, false}, {"C", 0, true}, {"D", 9, false}}},
        {"select 'Z' as KEYWORD, 'd' as DESCRIPTION, 3 as ICON",
         {{"Z", 3, false}, {"", 0, false}, {"", 0, false}}},
    };
    kiv::ctlKIV& p = start();
    p.show();
    for (const Step& step : steps) {
        if (step.rows) {
            sql("delete from dbo.tkiv_AlertDefinitions");
            addRule(step.rows);
        }
        p.RefreshAlerts(true);
        QCoreApplication::processEvents();
        for (int i = 0; i < static_cast<int>(step.places.size()); ++i) {
            const Place& want = step.places[static_cast<size_t>(i)];
            auto* label = detail(p, i)->findChild<QLabel*>("lblKeyword");
            auto* clip = detail(p, i)->findChild<QPushButton*>("cmdClip");
            const bool filled = *want.keyword != 0;
            EXPECT_EQ(label->text(), want.keyword) << i;
            EXPECT_EQ(label->isHidden(), !filled) << i;
            EXPECT_EQ(clip->isHidden(), !filled) << i;
            EXPECT_EQ(clip->isEnabled(), want.clipEnabled) << i;
            kiv::IconPictureBox* box = test::alertIcon(p, i);
            EXPECT_EQ(box->icon(), want.icon) << i;
            // In an emptied place only the icon number and the picture are compared.
            if (filled) {
                EXPECT_EQ(box->isHidden(), want.icon == 0) << i;
            }
            // Equal cache keys mean the box shows the library's own picture and not a redrawn
            // copy. Null pixmaps share one key, so an empty box matches a fresh QPixmap.
            EXPECT_EQ(box->pixmap().cacheKey(),
                      want.icon ? IconLibrary::picture(want.icon).cacheKey() : QPixmap().cacheKey())
                << i;
        }
    }
}

// `max` is the highest first position, alerts - 4 once there are more than five: 12 gives 8 and
// 101 gives 97. With five or fewer it stays 1 and the scroller is disabled. `more` reads
// first-last, followed by the total in brackets only when there is more than one page.
struct PageCase {
    int alerts;
    int downClicks;
    const char* more;
    int max;
    bool enabled;
    QStringList shown;
};

class PageTest : public PanelTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTest, ShowsThePageAndPosition) {
    const PageCase c = GetParam();
    // The case without alerts runs with no counting rule at all.
    if (c.alerts > 0) addCountingRule(c.alerts);
    kiv::ctlKIV& p = start();
    for (int i = 0; i < c.downClicks; ++i) scrollAlerts(p)->clickDown();
    EXPECT_EQ(moreLabel(p)->text(), c.more);
    EXPECT_EQ(scrollAlerts(p)->Max(), c.max);
    EXPECT_EQ(scrollAlerts(p)->isEnabled(), c.enabled);
    EXPECT_EQ(shownKeywords(p), c.shown);
    // Places behind the last alert must be blank: with three alerts these are 3 and 4, and with a
    // full page the loop does nothing.
    for (int i = static_cast<int>(c.shown.size()); i < 5; ++i) {
        EXPECT_TRUE(detail(p, i)->Keyword().isEmpty()) << i;
        EXPECT_EQ(alertIcon(p, i)->icon(), 0) << i;
    }
}

// Two clicks from position 1 show 3 to 7 of 12. Ninety-six clicks reach 97, the last position for
// 101 alerts. No alerts give "1-0", a last position one below the first.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageTest,
    ::testing::Values(
        PageCase{12, 2, "3-7 (12)", 8, true, {"K3", "K4", "K5", "K6", "K7"}},
        PageCase{3, 0, "1-3", 1, false, {"K1", "K2", "K3"}}, PageCase{0, 0, "1-0", 1, false, {}},
        PageCase{5, 0, "1-5", 1, false, {"K1", "K2", "K3", "K4", "K5"}},
        PageCase{101, 96, "97-101 (101)", 97, true, {"K97", "K98", "K99", "K100", "K101"}}));

TEST_F(PanelTest, PagingStopsAtBothEndsWithoutRefreshing) {
    addCountingRule(7);
    kiv::ctlKIV& p = start();
    // Reads of the current id serve as the sign of a refresh. The count is taken after start(),
    // which reads it too.
    int reads = host.readsOf("lvSession.CurrentId");
    scrollAlerts(p)->clickUp();
    EXPECT_EQ(host.readsOf("lvSession.CurrentId"), reads) << "up on the first page";
    EXPECT_EQ(scrollAlerts(p)->Value(), 1);
    // Seven alerts allow first positions 1 to 3, so two clicks reach the last page and a third has
    // nowhere to go.
    scrollAlerts(p)->clickDown();
    scrollAlerts(p)->clickDown();
    EXPECT_EQ(p.firstShown(), 3);
    EXPECT_EQ(moreLabel(p)->text(), "3-7 (7)");
    // Counted afresh, so that the comparison covers only the next click.
    reads = host.readsOf("lvSession.CurrentId");
    scrollAlerts(p)->clickDown();
    EXPECT_EQ(host.readsOf("lvSession.CurrentId"), reads) << "down on the last page";
    EXPECT_EQ(p.firstShown(), 3);
    scrollAlerts(p)->clickUp();
    EXPECT_EQ(moreLabel(p)->text(), "2-6 (7)");
    EXPECT_EQ(p.firstShown(), 2);

    // A rerun with fewer alerts than the page needs goes back to the first alert.
    sql("delete from dbo.tkiv_AlertDefinitions");
    addCountingRule(3);
    // The page starts at 2 before the refresh, so the return to 1 has to come from the refresh
    // itself.
    scrollAlerts(p)->setValue(2);
    p.RefreshAlerts(true);
    EXPECT_EQ(moreLabel(p)->text(), "1-3");
    EXPECT_EQ(p.firstShown(), 1);
}

// 679 is the highest number accepted here. 680 and -3 behave like 0: the box is hidden, yet the
// alert keeps its place on the page.
TEST_F(PanelTest, IconBoxesShowLibraryNumbersOnly) {
    addRule(
        "select 'A' as KEYWORD, 'd' as DESCRIPTION, 1 as RANK, 0 as ICON "
        "union all select 'B', 'd', 2, 679 union all select 'C', 'd', 3, 680 "
        "union all select 'D', 'd', 4, -3");
    kiv::ctlKIV& p = start();
    EXPECT_EQ(shownKeywords(p), (QStringList{"A", "B", "C", "D"})) << "items show regardless";
    EXPECT_TRUE(alertIcon(p, 0)->isHidden());
    EXPECT_FALSE(alertIcon(p, 1)->isHidden());
    EXPECT_EQ(alertIcon(p, 1)->icon(), 679);
    EXPECT_TRUE(alertIcon(p, 2)->isHidden());
    EXPECT_EQ(alertIcon(p, 2)->icon(), 0);
    EXPECT_TRUE(alertIcon(p, 3)->isHidden());
}

TEST(PanelResize, OverviewAndItemsFollowThePanel) {
    kiv::ctlKIV p;
    EXPECT_EQ(detail(p, 5)->width(), 141) << "a negative width is not applied";
    p.show();
    // The overview label is the panel less 6 in width and 244 in height: 148 by 304 gives 142 by
    // 60. At 3 by 100 both results are negative and become 1. The items are 4 narrower than the
    // panel in the first two sizes.
    const struct {
        QSize size;
        QSize label;
        int itemWidth;
    } cases[] = {
        {{148, 304}, {142, 60}, 144},
        {{300, 500}, {294, 256}, 296},
        {{3, 100}, {1, 1}, 3},  // never smaller than one pixel
    };
    for (const auto& c : cases) {
        p.resize(c.size);
        EXPECT_EQ(fixedTextLabel(p)->size(), c.label) << c.size.width();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(detail(p, i)->width(), c.itemWidth) << i;
    }
    // Item 5 gets the panel's width less 156. That is -8 at 148, so nothing is applied; 144 at
    // 300; and negative again at 3, so 144 remains.
    EXPECT_EQ(detail(p, 5)->width(), 300 - 152 - 4) << "kept from the wide panel";
}

// The nine alerts of three rules are merged by rank before the flagged ones are copied, which is
// why c1 comes before c5 although its row was returned later. Late, with rank 90, is the ninth and
// lies beyond the first page, yet it is copied too. The flag counts both as the number 1 and as
// the text '1'.
TEST_F(PanelTest, AutomationRunsInRankOrderOncePerRuleRun) {
    addRule(
        "select 'R5' as KEYWORD, 'd' as DESCRIPTION, 5 as RANK, 'c5' as CLIPBOARD_TEXT, "
        "1 as AUTO_CLIPBOARD union all select 'R1', 'd', 1, 'c1', 1 "
        "union all select 'R3', 'd', 3, 'c3', 1");
    addCountingRule(5, ", 'none' as CLIPBOARD_TEXT, 0 as AUTO_CLIPBOARD");  // ranks 1-5, no flags
    addRule(
        "select 'Late' as KEYWORD, 'd' as DESCRIPTION, 90 as RANK, 'c90' as CLIPBOARD_TEXT, "
        "'1' as AUTO_CLIPBOARD");
    // Returns the copied texts in the order they happened, since the recorder was last cleared.
    auto copies = [&] {
        QStringList texts;
        for (const auto& e : desk.events())
            if (e.kind == plat::RecordingDesktopServices::Event::Kind::ClipboardSet)
                texts << e.text;
        return texts;
    };
    kiv::ctlKIV& p = start();
    EXPECT_EQ(copies(), (QStringList{"c1", "c3", "c5", "c90"})) << "the last lies on page 2";
    // Item 5 is the hidden one that flagged alerts are handed to; it still holds the last of them.
    EXPECT_EQ(detail(p, 5)->Keyword(), "Late");
    EXPECT_TRUE(detail(p, 5)->isHidden());
    // Forgets the copies of the first run, so that whatever is recorded next comes from paging or
    // the notice.
    desk.clear();
    scrollAlerts(p)->clickDown();
    scrollAlerts(p)->clickDown();
    notice(p, "100");
    EXPECT_TRUE(copies().isEmpty()) << "paging and reuse do not automate";
    // The button runs the rules again, so the whole sequence is repeated, even though the alerts
    // are the same.
    QTest::mouseClick(refreshButton(p), Qt::LeftButton);
    EXPECT_EQ(copies(), (QStringList{"c1", "c3", "c5", "c90"}));
}

// An alert without any automation column must not reach item 5, whose keyword therefore stays
// empty.
TEST_F(PanelTest, NoAutomationFlagsHandNothingToTheHiddenItem) {
    addRule("select 'A' as KEYWORD, 'd' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    EXPECT_TRUE(detail(p, 5)->Keyword().isEmpty());
}

}  // namespace
}  // namespace paneltest
