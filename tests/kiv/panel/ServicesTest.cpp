// The services the items and hosts call on the panel by name.
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

#include "PanelFixture.h"

namespace paneltest {
namespace {

// Reaches the panel's services by name through the Dispatchable interface instead of calling the
// C++ methods, so the tests cover the lookup of the name too.
class ServicesTest : public PanelTest {
  protected:
    // Needs start() first: it takes the first panel in the list, and front() of an empty list is
    // undefined.
    plat::Value callByName(const QString& name, plat::Value arg) {
        // As an item calls its container.
        plat::Dispatchable& container = *panels.front();
        return container.call(name, {std::move(arg)});
    }
};

TEST_F(ServicesTest, DoActionSqlRunsTheActionAsWritten) {
    addRule("select 'A' as KEYWORD, 'd' as DESCRIPTION");
    start();
    // Forgets messages from the start, so that the count at the end covers the actions alone.
    desk.clear();
    callByName("DoActionSQL", "update dbo.tkiv_AlertDefinitions set DESCRIPTION = 'done'");
    EXPECT_EQ(modSubroutines::Exec_SQL_SP_String(
                  "select DESCRIPTION from dbo.tkiv_AlertDefinitions", "tkiv_AlertDefinitions"),
              "done");
    // The name is found in lower case too; the table does not exist, so the action fails.
    callByName("doactionsql", "update nowhere set x = 1");
    ASSERT_EQ(desk.messageBoxes().size(), 1u) << "a failing action is reported once";
}

TEST_F(ServicesTest, TaskCentreServerAliasComesFromTheLookupTable) {
    // MAIN has spaces around its value, which must be trimmed. The second code holds an
    // apostrophe, doubled here for SQL only. X belongs to another table name and so must not be
    // found.
    sql("insert into dbo.Gen_Tables (TABLE_NAME, CODE, SUBSTITUTE) values "
        "('KIV_TASKCENTRE_SERVERS', 'MAIN', '  tc1;user;pw  '), "
        "('KIV_TASKCENTRE_SERVERS', 'O''Hare', 'tc2;u;p'), ('OTHER', 'X', 'no')");
    start();
    desk.clear();
    EXPECT_EQ(callByName("FetchTaskCentreServerAlias", "MAIN").toText(), "tc1;user;pw");
    EXPECT_EQ(callByName("FetchTaskCentreServerAlias", "O'Hare").toText(), "tc2;u;p");
    EXPECT_EQ(callByName("FetchTaskCentreServerAlias", "X").toText(), "");
    EXPECT_EQ(callByName("FetchTaskCentreServerAlias", "NONE").toText(), "");
    EXPECT_TRUE(desk.messageBoxes().empty());
}

TEST_F(ServicesTest, DisableAlertSwitchesOneRuleOff) {
    addRule("select 'A' as KEYWORD, 'd' as DESCRIPTION");
    addRule("select 'B' as KEYWORD, 'd' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    ASSERT_EQ(p.alertCount(), 2);
    // Looks up the rule number by keyword, so the test does not rely on which alert comes first.
    const int seqn = p.alert(0).sKeyword == "A" ? p.alert(0).lSeqn : p.alert(1).lSeqn;
    desk.clear();
    // An empty text, a text that is no number and an empty value must switch nothing off and raise
    // no message.
    for (const plat::Value& bad : {plat::Value(""), plat::Value("abc"), plat::Value()})
        callByName("DisableAlert", bad);
    EXPECT_TRUE(desk.messageBoxes().empty());
    // Notifies the same record again, so that the count comes from a new run of the rules and not
    // from the alerts left by start().
    notice(p, "100", "1");
    EXPECT_EQ(p.alertCount(), 2);
    callByName("DisableAlert", QString::number(seqn));
    notice(p, "100", "1");
    EXPECT_EQ(keywords(p), QStringList{"B"});
}

// An item's SQL action goes through the panel it sits in.
TEST_F(ServicesTest, ItemSqlActionRunsThroughThePanel) {
    // The doubled quotes make the rule return a finished statement: with KEY_VALUE k, ACTION_TEXT
    // ends in set DESCRIPTION = 'fixed k'.
    addRule(
        "select 'Fix' as KEYWORD, 'd' as DESCRIPTION, 'SQL' as ACTION_TYPE, "
        "'update dbo.tkiv_AlertDefinitions set DESCRIPTION = ''fixed ' || KEY_VALUE || '''' "
        "as ACTION_TEXT from (select 'k' as KEY_VALUE)");
    kiv::ctlKIV& p = start();
    p.show();
    QTest::mouseClick(detail(p, 0)->findChild<QPushButton*>("cmdAction"), Qt::LeftButton);
    EXPECT_EQ(db.scalar("select DESCRIPTION from tkiv_AlertDefinitions"), "fixed k");
}

// Another session holds the write lock for long (a runaway writing rule elsewhere): an item's
// action and switching a rule off wait for it no longer than a rule may run, and each says so
// once. (The holder lets go only when told, or after ten seconds: far beyond the limit.)
TEST_F(ServicesTest, TheServicesWaitForAnotherSessionsLockNoLongerThanTheRuleTimeLimit) {
    db.setParameter("PEVO.KIV.RuleTimeLimit", "1");
    db.setParameter("PEVO.KIV.Version", modSubroutines::LibraryVersionText());
    addRule("select 'A' as KEYWORD, 'd' as DESCRIPTION");
    kiv::ctlKIV& p = start();
    ASSERT_EQ(p.alertCount(), 1);
    const int seqn = p.alert(0).lSeqn;
    desk.clear();

    // held tells the test that the lock is taken, release tells the holder to let it go.
    std::promise<void> held, release;
    std::thread holder([&] {
        auto c = plat::db::ConnectionFactory::create();
        c->open(QStringLiteral("Provider=MSDASQL;Data Source=") + db.dataSource());
        // The update changes no value but still takes the write lock, which the open transaction
        // keeps.
        c->execute(QStringLiteral("begin tran; update dbo.Gen_Tables set CODE = CODE"));
        held.set_value();
        // The cap keeps a service that waits without limit from hanging the test: the lock is then
        // freed, the write goes through and the checks below fail.
        release.get_future().wait_for(std::chrono::seconds(10));
        c->execute(QStringLiteral("rollback tran"));
    });
    // Without this wait the services could run before the lock exists and simply succeed.
    held.get_future().wait();
    callByName("DoActionSQL", "update dbo.tkiv_AlertDefinitions set DESCRIPTION = 'done'");
    callByName("DisableAlert", QString::number(seqn));
    // The holder is released and joined before the checks, since a failed ASSERT leaves the
    // function and destroying a thread that is still joinable ends the program.
    release.set_value();
    holder.join();

    ASSERT_EQ(boxes().size(), 2u) << allBoxes();
    for (const QString& box : boxes()) EXPECT_TRUE(box.contains("locked")) << allBoxes();
    // Counts rows changed by either service: both writes must have been given up, not carried out
    // once the lock was free.
    EXPECT_EQ(db.scalar("select count(*) from tkiv_AlertDefinitions where DESCRIPTION = 'done' "
                        "or ENABLED = 0"),
              "0");
}

TEST_F(ServicesTest, ItemsReachThePanelThroughTheirContainer) {
    kiv::ctlKIV& p = start();
    // The six items have the panel as their container even though no rule has given them an alert.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(detail(p, i)->container(), &p);
    EXPECT_TRUE(p.propertyNames().contains("AlertCount"));
    EXPECT_EQ(p.get("LastId").toText(), "100");
}

}  // namespace
}  // namespace paneltest
