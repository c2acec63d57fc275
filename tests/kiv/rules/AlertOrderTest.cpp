// The shared table of order and limit cases through the rule runner on a real embedded
// database (kiv-serve's tests run the same table over HTTP).
#include <gtest/gtest.h>

#include "kiv/rules/AlertRun.h"
#include "platform/RuntimeError.h"
#include "platform/db/ClientConnection.h"
#include "support/AlertOrderCases.h"
#include "support/EmbeddedDatabase.h"

namespace {

// The runner's statements on one connection; a failure fails the test.
class ConnectionRules : public kiv::RuleDatabase {
  public:
    explicit ConnectionRules(plat::db::Connection& c) : connection_(c) {}
    void execute(const QString& sql) override { connection_.execute(sql); }
    plat::db::RowSet fetch(const QString& sql) override {
        plat::db::RowSet rs;
        try {
            rs.open(sql, connection_);
        } catch (const plat::RuntimeError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
        return rs;
    }

  private:
    plat::db::Connection& connection_;
};

// A statement or conversion that fails is a failure of the test, since the shared cases expect
// none. Running out of slots is a legal result, so it is only noted and later compared with the
// case's overflow flag.
class CountingReports : public kiv::RunReports {
  public:
    bool overflow = false;
    void failed(const QString&, int, const plat::RuntimeError& e) override {
        ADD_FAILURE() << e.description().toStdString();
    }
    void tooManyAlerts() override { overflow = true; }
};

TEST(AlertOrder, TheSharedCasesThroughTheRuleRunner) {
    for (const test::AlertOrderCase& c : test::alertOrderCases()) {
        SCOPED_TRACE(c.name);
        // A new database for each case keeps alerts written by one case out of the next.
        test::EmbeddedDatabase db;
        plat::db::ClientConnection connection;
        connection.open(db.connectionString());
        ConnectionRules queries(connection);
        CountingReports reports;
        kiv::AlertRun run(queries, reports);
        std::vector<kiv::AlertRule> rules;
        // Rules are numbered from 1 in the order of the case: size() is read before the push, so
        // the first gets 0 + 1.
        for (const QString& criteria : c.rules)
            rules.push_back({static_cast<std::int32_t>(rules.size() + 1), criteria, "", "SQL"});
        run.RunAlertRules(rules, "7", "U");
        // The run leaves the alerts in reading order; the order the cases describe exists only
        // after this call.
        run.SortAlerts();
        // Asserted, not just expected, because the last alert is then read at count - 1.
        ASSERT_EQ(run.alertCount(), c.count);
        for (int i = 0; i < c.first.size(); ++i) EXPECT_EQ(run.alert(i).sKeyword, c.first[i]);
        EXPECT_EQ(run.alert(c.count - 1).sKeyword, c.last);
        EXPECT_EQ(reports.overflow, c.overflow);
        connection.close();
    }
}

}  // namespace
