// Rules give the same rows with the record's values bound as with them written into the text,
// on the embedded engine and on PostgreSQL through ODBC; and a rule text bound for many records
// is prepared once at the server.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <functional>

#include "kiv/rules/RulePlaceholders.h"
#include "platform/RuntimeError.h"
#include "platform/db/ClientConnection.h"
#include "support/EmbeddedDatabase.h"
#include "support/PgServer.h"

namespace {

using kiv::RulePlaceholders;
using plat::db::ClientConnection;
using plat::db::Connection;
using plat::db::RowSet;

const char* const kSchema[] = {
    "create table t (ID varchar(20) primary key, NAME varchar(40), N int)",
    "insert into t values ('A1', 'Ann', 1), ('B2', 'Bob', 2), ('C''3', 'Cy', 3), "
    "('B\xc3\xa9', 'Bea', 4)",
};

struct Case {
    const char* criteria;
    const char* id;
    const char* user = "Bob";
};

// The positions of the placeholders: alone in code, in a string, a comment, a quoted name,
// glued to a name, in top, in (...), like, exec arguments, declare, order by, and values that
// need care.
const Case kCases[] = {
    {"select NAME from t where ID = {id}", "B2"},
    {"select NAME from t where ID = {id} or NAME = {user}", "A1"},
    {"select NAME from t where ID = {id}", "C'3"},
    {"select NAME from t where ID = {id}", "B\xc3\xa9"},
    {"select NAME from t where ID = {id}", ""},
    {"select 'x{id}x' as v", "B2"},
    {"select NAME from t where ID = {id} -- or NAME = {user}\n", "A1"},
    {"select 1 as \"{id}\"", "B2"},
    {"select NAME from t where ID = N{id}", "B2"},
    {"select NAME from t where N = {id}", "2"},
    {"select NAME from t where N > {id} order by NAME", "1"},
    {"select NAME from t where ID in ({id}, 'A1')", "C'3"},
    {"select NAME from t where ID like {id}", "B%"},
    {"select top ({id}) NAME from t", "2"},
    {"exec dbo.p {id}", "B2"},
    {"exec dbo.p @a = {id}", "C'3"},
    {"exec dbo.p {id}, {user}", "B2"},
    {"declare @x varchar(20) = {id} select @x as v", "B2"},
    {"select ID from t order by {id}", "B2"},
    {"select count(*) from t where NAME > {user} and ID <> {id}", "A1"},
    {"select case when {id} = 'B2' then 'yes' else 'no' end as v", "B2"},
    {"select upper({user}) as v, length({id}) as n", "B2", "b\xc3\xb6" "b"},
    {"select {id} || 'x' as v", "B2"},
    {"select 'Questions about ' + {id} + '? Write to ' + {user} + '.' as v", "B?2"},
    {"select NAME from t where N + {id} = 3", "1"},
    {"select NAME from t where ID = {id}; select 2 as later", "B2"},
};

// A statement's outcome as text: its rows in order of their text, or that it failed.
QString outcome(const std::function<RowSet()>& run) {
    RowSet rs;
    try {
        rs = run();
    } catch (const plat::RuntimeError&) {
        return QStringLiteral("<error>");
    }
    if (!rs.isOpen()) return QStringLiteral("<no result>");
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int c = 0; c < rs.fieldCount(); ++c)
            cells << (rs.value(c).isNull() ? QStringLiteral("NULL") : rs.value(c).toText());
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows.join(QLatin1Char('\n'));
}

RulePlaceholders::Record record(const Case& c) {
    const QString id = QString::fromUtf8(c.id), user = QString::fromUtf8(c.user);
    return {id,
            user,
            RulePlaceholders::desktopUrl(),
            plat::LiteralFilling::literal(id),
            plat::LiteralFilling::literal(user),
            RulePlaceholders::desktopUrlLiteral()};
}

// Every case bound and filled in; returns how many were bound.
int expectAgreement(Connection& cn, const char* engine) {
    int bound = 0;
    for (const Case& c : kCases) {
        const RulePlaceholders::Record r = record(c);
        const QString criteria = QString::fromUtf8(c.criteria);
        const QString filled = RulePlaceholders::fill(criteria, r.qId, r.qUser);
        const RulePlaceholders::Statement statement = RulePlaceholders::bind(criteria, r);
        if (!statement.values.empty()) ++bound;
        const QString literal = outcome([&] { return cn.execute(filled); });
        // Twice: the second run is the kept statement's.
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(outcome([&] { return cn.executeBound(statement.text, statement.values); }),
                      literal)
                << engine << ": " << c.criteria << " for " << c.id;
    }
    return bound;
}

TEST(BindingAgreement, EmbeddedEngine) {
    test::EmbeddedDatabase db(test::EmbeddedDatabase::Install::Nothing);
    ClientConnection cn;
    cn.open(db.connectionString());
    for (const char* sql : kSchema) cn.execute(QString::fromUtf8(sql));
    cn.execute(QStringLiteral(
        "create procedure dbo.p @a varchar(20) as select NAME from t where ID = @a"));
    EXPECT_GE(expectAgreement(cn, "embedded"), 10);
}

class PostgresBinding : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new dbtest::PgServer;
        if (!server->start(&why)) return;
        dbtest::odbc().addDataSource(
            QStringLiteral("kivpgbind"),
            QStringLiteral("Driver=PostgreSQL\nServername=%1\nPort=5432\nDatabase=postgres\n"
                           "UseServerSidePrepare=1\n")
                .arg(server->socketDir()));
        ready = true;
    }
    static void TearDownTestSuite() {
        server->stop();
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!ready) {
            if (why.contains(QLatin1String("not installed"))) GTEST_SKIP() << why.toStdString();
            FAIL() << why.toStdString();
        }
        cn.open(QStringLiteral("Provider=MSDASQL;Data Source=kivpgbind;Initial Catalog=;User "
                               "ID=postgres;Password="));
        cn.execute(QStringLiteral("drop table if exists t"));
        for (const char* sql : kSchema) cn.execute(QString::fromUtf8(sql));
    }
    static inline dbtest::PgServer* server = nullptr;
    static inline bool ready = false;
    static inline QString why;
    ClientConnection cn;
};

TEST_F(PostgresBinding, RowsAgree) {
    EXPECT_GE(expectAgreement(cn, "PostgreSQL"), 10);
}

// Ten record changes with the same rules leave one prepared statement per rule text at the
// server, not one per record and rule.
TEST_F(PostgresBinding, OnePreparedStatementPerRuleText) {
    const QString rules[] = {
        "select NAME as KEYWORD from t where ID = {id}",
        "select count(*) as n from t where ID <> {id} and NAME <> {user}",
        "select 'x' as DESCRIPTION where {id} like 'B%'",
    };
    const QString ids[] = {"A1", "B2", "C'3", "A1", "B\xc3\xa9", "zz", "B2", "A1", "x", "y"};
    for (const QString& id : ids) {
        const RulePlaceholders::Record r{id, "Bob", "u", plat::LiteralFilling::literal(id),
                                         "'Bob'", "'u'"};
        for (const QString& rule : rules) {
            const RulePlaceholders::Statement s = RulePlaceholders::bind(rule, r);
            ASSERT_FALSE(s.values.empty());
            cn.executeBound(s.text, s.values);
        }
    }
    RowSet rs = cn.execute(QStringLiteral(
        "select count(*), count(distinct statement) from pg_prepared_statements where statement "
        "like '%from t%' or statement like '%DESCRIPTION%'"));
    EXPECT_EQ(rs.value(0).toText(), QStringLiteral("3"));
    EXPECT_EQ(rs.value(1).toText(), QStringLiteral("3"));
}

}  // namespace
