// Bracketed names as T-SQL reads them on the embedded engine: a doubled "]" inside stands for
// one, and any other character (a blank, a double quote) is part of the name.
#include <gtest/gtest.h>

#include "DbTestSupport.h"

namespace {

TEST(EmbeddedBracketNames, ReadAsTsqlReadsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"[a]]b]", "a]b"},
        {"[a b]", "a b"},
        {"[]]]", "]"},
        {"[\"]", "\""},
        {"[x]]]]]", "x]]"},
    };
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->execute("create table t (id int)");
    for (const auto& [written, name] : cases) {
        plat::db::RowSet rs =
            c->execute(QStringLiteral("select 1 as %1 from t union all select 2").arg(written));
        ASSERT_TRUE(rs.isOpen()) << written;
        EXPECT_EQ(rs.fieldName(0).toStdString(), name) << written;
        // The same name as a column of a table, read back through the name.
        c->execute(QStringLiteral("create table n (%1 int); insert into n values (7)").arg(written));
        EXPECT_EQ(dbtest::scalar(*c, QStringLiteral("select %1 from n").arg(written)), "7")
            << written;
        c->execute("drop table n");
        // kiv-sql's batch reading keeps the name whole too.
        const auto r = dbtest::runKivSql({QStringLiteral("-S"), db.path(), QStringLiteral("-Q"),
                                          QStringLiteral("select 1 as %1; select 2").arg(written)});
        EXPECT_EQ(r.exitCode, 0) << written << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(name) + QLatin1Char('\n')))
            << written << " " << r.out.toStdString();
    }
}

}  // namespace
