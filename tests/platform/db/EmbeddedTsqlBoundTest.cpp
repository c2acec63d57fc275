// Bound values inside the T-SQL forms of the embedded engine: a marker is one operand of `+`
// and of the functions, with T-SQL's typing.
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "platform/db/EmbeddedEngine.h"

namespace {

using plat::db::ConnectionString;
using plat::db::DriverMessage;
using plat::db::EmbeddedEngine;

TEST(EmbeddedTsqlBound, MarkersAreOperandsOfTheTsqlForms) {
    dbtest::TempDatabase db;
    EmbeddedEngine engine;
    std::vector<DriverMessage> messages;
    engine.open(ConnectionString(db.connectionString()), 15, 30, messages);
    EXPECT_EQ(engine.executeBound(QStringLiteral("select 'Due: ' + ? + '!', left(?, 2) + ?"),
                                  {"x", "abc", "d"}, messages)
                  .value(0)
                  .toText(),
              QStringLiteral("Due: x!"));
    // A bound text is text: added to a number it converts, as a varchar would.
    EXPECT_EQ(engine.executeBound(QStringLiteral("select ? + 1"), {"41"}, messages)
                  .value(0)
                  .toText(),
              QStringLiteral("42"));
    // A rule's own transaction around bound values ends with a bare commit.
    engine.execute(QStringLiteral("create table t (a text)"), messages);
    EXPECT_EQ(engine.executeBound(QStringLiteral("begin transaction; insert into t values (?); "
                                                 "commit; select count(*) from t where a = ?"),
                                  {"k", "k"}, messages)
                  .value(0)
                  .toText(),
              QStringLiteral("1"));
}

}  // namespace
