// The T-SQL of rules on the embedded engine, as the panel runs a rule: each case of the table is
// one rule whose keyword is the case's value, and a rule in a form the engine does not carry out
// reports the engine's message instead of showing another alert.
#include "PanelFixture.h"
#include "support/TsqlCases.h"

namespace paneltest {
namespace {

TEST_F(PanelTest, RulesInTsqlShowSqlServersResults) {
    sql(QString::fromUtf8(tsqlcases::kSetup));
    int rank = 0;
    for (const tsqlcases::Case& c : tsqlcases::kValues)
        addRule(QStringLiteral("%1\nselect %2 as KEYWORD, 'case' as DESCRIPTION, %3 as RANK")
                    .arg(QString::fromUtf8(c.prefix), QString::fromUtf8(c.expr))
                    .arg(++rank));
    kiv::ctlKIV& p = start();
    EXPECT_EQ(boxes(), std::vector<QString>());
    ASSERT_EQ(p.alertCount(), static_cast<int>(std::size(tsqlcases::kValues)));
    for (int k = 0; k < p.alertCount(); ++k)
        EXPECT_EQ(p.alert(k).sKeyword.toStdString(), tsqlcases::kValues[k].expected)
            << tsqlcases::kValues[k].prefix << " select " << tsqlcases::kValues[k].expr;
}

TEST_F(PanelTest, RulesTheEngineCannotRunReportItsMessage) {
    sql(QString::fromUtf8(tsqlcases::kSetup));
    for (const tsqlcases::Failure& f : tsqlcases::kFailures) addRule(QString::fromUtf8(f.sql));
    kiv::ctlKIV& p = start();
    EXPECT_EQ(p.alertCount(), 0);
    const std::vector<QString> shown = boxes();
    for (const tsqlcases::Failure& f : tsqlcases::kFailures) {
        bool found = false;
        for (const QString& box : shown) found = found || box.contains(QString::fromUtf8(f.message));
        EXPECT_TRUE(found) << f.sql;
    }
}

}  // namespace
}  // namespace paneltest
