// The ODBC engine through the real unixODBC driver manager, with drivers registered in a private
// driver list: the SQLite ODBC driver, and PostgreSQL's driver against a throwaway local server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"
#include "support/PgServer.h"

using namespace plat::db;
using dbtest::kPgDriver;
using dbtest::kSqliteDriver;
using dbtest::kTdsDriver;
using dbtest::odbc;
using dbtest::PgServer;
using dbtest::scalar;

namespace {

QString connectionString(const QString& source, const QString& user = {},
                         const QString& password = {}) {
    return QStringLiteral(
               "Provider=MSDASQL;Application Name=KIV;Data Source=%1;Initial Catalog=;User "
               "ID=%2;Password=%3")
        .arg(source, user, password);
}

class SqliteOdbcTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QFile::exists(kSqliteDriver)) return;
        odbc().addDataSource(QStringLiteral("kivsqlite"),
                             QStringLiteral("Driver=SQLite3\nDatabase=%1\n")
                                 .arg(odbc().dir.filePath(QStringLiteral("odbc.sqlite"))));
        odbc().addDataSource(QStringLiteral("kivlong"),
                             QStringLiteral("Driver=SQLite3\nDatabase=%1\n")
                                 .arg(odbc().dir.filePath(QStringLiteral("long.db"))));
    }
    void SetUp() override {
        if (!QFile::exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed";
        c.open(connectionString(QStringLiteral("kivsqlite")));
    }
    ClientConnection c;
};

TEST_F(SqliteOdbcTest, ReadsNullsNumbersAndText) {
    RowSet rs = c.execute(QStringLiteral("select null as n, 42 as i, 2.5 as d, 'text' as t"));
    ASSERT_TRUE(rs.isOpen());
    EXPECT_TRUE(rs.value(QStringLiteral("N")).isNull());
    EXPECT_EQ(rs.value(1).toInt32(), 42);
    EXPECT_EQ(rs.value(2).toDouble(), 2.5);
    EXPECT_EQ(rs.value(3).toText(), QStringLiteral("text"));
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST_F(SqliteOdbcTest, LongAndUnicodeTextsRoundTrip) {
    c.execute(QStringLiteral("create table if not exists texts (k integer, v text)"));
    c.execute(QStringLiteral("delete from texts"));
    const QString unicode = QStringLiteral("Grüße – Ωμέγα – 漢字 – ÿ");
    c.execute(QStringLiteral("insert into texts values (1, '%1')").arg(unicode));
    RowSet rs = c.execute(QStringLiteral("select v, length(v) from texts"));
    EXPECT_EQ(rs.value(0).toText(), unicode);
    EXPECT_EQ(rs.value(1).toInt32(), unicode.size());
}

TEST_F(SqliteOdbcTest, LongTextIsReadWhole) {
    // Written by the embedded engine into a file the driver then reads: multi-byte characters
    // and surrogate pairs all along, so that some fall on the borders of the pieces read.
    const QString path = odbc().dir.filePath(QStringLiteral("long.db"));
    if (!QFile::exists(path)) EmbeddedEngine::createDatabase(path);
    QString longText;
    while (longText.size() < 100000) longText += QStringLiteral("abcdé😀");
    longText.truncate(100000);
    if (longText.back().isHighSurrogate()) longText.back() = QLatin1Char('x');
    {
        ClientConnection writer;
        writer.open(connectionString(path));
        writer.execute(
            QStringLiteral("drop table if exists longtext; create table longtext (v text)"));
        writer.execute(QStringLiteral("insert into longtext values ('%1')").arg(longText));
    }
    c.close();
    c.open(connectionString(QStringLiteral("kivlong")));
    RowSet rs = c.execute(QStringLiteral("select v, null from longtext"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0).toText().size(), 100000);
    EXPECT_TRUE(rs.value(0).toText() == longText);
    EXPECT_TRUE(rs.value(1).isNull());
}

// Streamed: each outcome as it comes, binary data in SQL Server's 0x form, a failure raised.
TEST_F(SqliteOdbcTest, StreamedBatchHandsOverEachOutcome) {
    c.execute(QStringLiteral("drop table if exists streamed"));
    c.execute(QStringLiteral("create table streamed (a integer, b blob)"));
    dbtest::RecordingSink sink;
    c.executeStreamed(QStringLiteral("insert into streamed values (1, x'00ff10'), (2, null)"),
                      sink);
    c.executeStreamed(QStringLiteral("select a, b from streamed order by a"), sink);
    EXPECT_THROW(c.executeStreamed(QStringLiteral("select * from nowhere"), sink),
                 plat::RuntimeError);
    EXPECT_EQ(sink.events.join(QLatin1Char(';')).toStdString(),
              "count 2;columns a,b;row 1|0x00FF10;row 2|NULL;end 2");
}

// A text kept prepared runs again with other values; one that does not prepare raises with the
// driver's message, and once it can prepare it does.
TEST_F(SqliteOdbcTest, BoundTextsArePreparedOnceAndRunWithEachValue) {
    c.execute(QStringLiteral("drop table if exists bound; drop table if exists later"));
    c.execute(QStringLiteral("create table bound (k text, n integer)"));
    c.execute(QStringLiteral("insert into bound values ('a', 1), ('b', 2), ('\u00e9', 3)"));
    const QString byKey = QStringLiteral("select n from bound where k = ?");
    const std::pair<const char*, const char*> keys[] = {
        {"a", "1"}, {"b", "2"}, {"\u00e9", "3"}, {"a", "1"}};
    for (const auto& [key, n] : keys) {
        RowSet rs = c.executeBound(byKey, {QString::fromUtf8(key)});
        ASSERT_TRUE(rs.isOpen()) << key;
        EXPECT_EQ(rs.value(0).toText(), QString::fromUtf8(n)) << key;
    }
    const QString fromLater = QStringLiteral("select count(*) from later where x = ?");
    try {
        c.executeBound(fromLater, {QStringLiteral("1")});
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("no such table")))
            << e.description().toStdString();
    }
    c.execute(QStringLiteral("create table later (x text)"));
    EXPECT_EQ(c.executeBound(fromLater, {QStringLiteral("1")}).value(0).toText(),
              QStringLiteral("0"));
    EXPECT_EQ(c.executeBound(byKey, {QStringLiteral("b")}).value(0).toText(), QStringLiteral("2"));
}

TEST_F(SqliteOdbcTest, FailingStatementRaisesTheDriverMessage) {
    try {
        c.execute(QStringLiteral("select * from no_such_table"));
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("no such table")))
            << e.description().toStdString();
    }
    ASSERT_FALSE(c.errors().empty());
    EXPECT_NE(c.errors().front().number, 0);
    EXPECT_EQ(c.state(), ObjectState::Open);
    EXPECT_EQ(scalar(c, QStringLiteral("select 'still open'")), QStringLiteral("still open"));
}

TEST(OdbcConnect, FailingConnectRaisesWithoutThePassword) {
    odbc();
    ClientConnection c;
    try {
        c.open(connectionString(QStringLiteral("no-such-server-s3cret"), QStringLiteral("u"),
                                QStringLiteral("s3cret")));
        ADD_FAILURE() << "connected";
    } catch (const plat::RuntimeError& e) {
        EXPECT_FALSE(e.description().isEmpty());
        EXPECT_FALSE(e.description().contains(QStringLiteral("s3cret")))
            << e.description().toStdString();
        for (const auto& m : c.errors())
            EXPECT_FALSE(m.description.contains(QStringLiteral("s3cret")));
    }
    EXPECT_EQ(c.state(), ObjectState::Closed);
}

// A data source that is no DSN goes to the configured driver with Server and Database; the SQLite
// driver takes Database as its file, which shows the mapping end to end.
TEST(OdbcConnect, ServerNameGoesToTheConfiguredDriver) {
    odbc();
    const QString file = odbc().dir.filePath(QStringLiteral("bydriver.sqlite"));
    qputenv("KIV_ODBC_DRIVER", "SQLite3");
    ClientConnection c;
    c.open(
        QStringLiteral(
            "Provider=MSDASQL;Data Source=sqlprod01\\IMIS;Initial Catalog=%1;User ID=u;Password=p")
            .arg(file));
    qunsetenv("KIV_ODBC_DRIVER");
    c.execute(QStringLiteral("create table marker (a)"));
    c.close();
    EXPECT_TRUE(QFile::exists(file));
}

TEST(OdbcConnect, FreeTdsRefusedConnectionFailsWithItsMessage) {
    if (!QFile::exists(kTdsDriver)) GTEST_SKIP() << "FreeTDS ODBC driver not installed";
    odbc();
    ClientConnection c;
    c.setConnectionTimeout(5);
    EXPECT_THROW(c.open(connectionString(QStringLiteral("127.0.0.1,1"), QStringLiteral("kiv"),
                                         QStringLiteral("pw"))),
                 plat::RuntimeError);
    ASSERT_FALSE(c.errors().empty());
    EXPECT_NE(c.errors().front().number, 0);
    EXPECT_EQ(c.state(), ObjectState::Closed);
}

class PostgresOdbcTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new PgServer;
        if (!server->start(&why)) return;
        odbc().addDataSource(
            QStringLiteral("kivpg"),
            QStringLiteral("Driver=PostgreSQL\nServername=%1\nPort=5432\nDatabase=postgres\n")
                .arg(server->socketDir()));
        // The driver leaves a transaction that met an error to the server, which then refuses
        // every statement until the transaction ends.
        odbc().addDataSource(QStringLiteral("kivpgkeep"),
                             QStringLiteral("Driver=PostgreSQL\nServername=%1\nPort=5432\n"
                                            "Database=postgres\nProtocol=7.4-0\n")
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
        c.open(connectionString(QStringLiteral("kivpg"), QStringLiteral("postgres")));
    }
    static inline PgServer* server = nullptr;
    static inline bool ready = false;
    static inline QString why;
    ClientConnection c;
};

TEST_F(PostgresOdbcTest, FirstResultWithColumnsFollowsRowCounts) {
    RowSet rs =
        c.execute(QStringLiteral("create temp table t (a int); insert into t values (1), (2); "
                                 "update t set a = a * 10; select a from t order by a"));
    ASSERT_TRUE(rs.isOpen());
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toInt32(), 10);
    EXPECT_FALSE(c.execute(QStringLiteral("insert into t values (3)")).isOpen());
}

TEST_F(PostgresOdbcTest, ExecuteAllGivesEveryResultAndCount) {
    const std::vector<StatementResult> results = c.executeAll(
        QStringLiteral("create temp table u (a int); insert into u values (1), (2), (3); "
                       "select a from u where a < 3; update u set a = 0 where a > 1; "
                       "select count(*) from u"));
    std::vector<long long> counts;
    std::vector<long> rowSets;
    for (const StatementResult& r : results) {
        if (r.rows.isOpen())
            rowSets.push_back(r.rows.recordCount());
        else if (r.rowsAffected >= 0)
            counts.push_back(r.rowsAffected);
    }
    EXPECT_EQ(rowSets, (std::vector<long>{2, 1}));
    // The driver may give the create a count of 0; the insert and update counts follow it.
    ASSERT_GE(counts.size(), 2u);
    EXPECT_EQ(counts[counts.size() - 2], 3);
    EXPECT_EQ(counts.back(), 2);
}

TEST_F(PostgresOdbcTest, InformationalMessagesReachTheList) {
    RowSet rs =
        c.execute(QStringLiteral("do $$ begin raise notice 'kiv notice'; end $$; select 1"));
    bool found = false;
    for (const auto& m : c.errors())
        if (m.description.contains(QStringLiteral("kiv notice"))) {
            found = true;
            EXPECT_EQ(m.number, 0);  // informational: does not refuse a connection
        }
    EXPECT_TRUE(found);
}

TEST_F(PostgresOdbcTest, ConnectionKilledByTheServerIsSeenAsClosed) {
    const QString pid = scalar(c, QStringLiteral("select pg_backend_pid()"));
    ClientConnection killer;
    killer.open(connectionString(QStringLiteral("kivpg"), QStringLiteral("postgres")));
    killer.execute(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    EXPECT_THROW(c.execute(QStringLiteral("select 1")), plat::RuntimeError);
    EXPECT_EQ(c.state(), ObjectState::Closed);
    // The data access reconnects by opening again.
    c.open(connectionString(QStringLiteral("kivpg"), QStringLiteral("postgres")));
    EXPECT_EQ(scalar(c, QStringLiteral("select 'back'")), QStringLiteral("back"));
}

// A server stopped and started again under an open connection: whatever the driver reports for
// the first statement (an administrator shutdown, a closed socket) and for later ones (a general
// "no connection to the server"), the connection must count as lost, so that the data access
// opens it again; before, it stayed open and every statement failed for good.
TEST_F(PostgresOdbcTest, ConnectionToARestartedServerIsSeenAsClosed) {
    for (const QString& mode : {QStringLiteral("fast"), QStringLiteral("immediate")}) {
        SCOPED_TRACE(mode.toStdString());
        if (c.state() == ObjectState::Closed)
            c.open(connectionString(QStringLiteral("kivpg"), QStringLiteral("postgres")));
        EXPECT_EQ(scalar(c, QStringLiteral("select 'before'")), QStringLiteral("before"));
        QString why;
        ASSERT_TRUE(server->restart(mode, &why)) << why.toStdString();
        EXPECT_THROW(c.execute(QStringLiteral("select 1")), plat::RuntimeError);
        EXPECT_EQ(c.state(), ObjectState::Closed);
        c.close();
        c.open(connectionString(QStringLiteral("kivpg"), QStringLiteral("postgres")));
        EXPECT_EQ(scalar(c, QStringLiteral("select 'back'")), QStringLiteral("back"));
    }
}

// With a watch, a long statement runs while the tick goes on here, and a cancel from the tick
// stops it as cancelled, leaving the connection usable; without a tick, the time limit stops it
// the same way.
TEST_F(PostgresOdbcTest, WatchedStatementCanBeCancelledFromTheTick) {
    int ticks = 0;
    c.setWatch(
        [&] {
            if (++ticks == 3) c.cancel();
        },
        0);
    try {
        c.execute(QStringLiteral("select pg_sleep(60)"));
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), plat::db::kOperationCancelled) << e.description().toStdString();
    }
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(c.state(), ObjectState::Open);
    EXPECT_EQ(scalar(c, QStringLiteral("select 'after'")), QStringLiteral("after"));

    c.setWatch({}, 1);
    try {
        c.execute(QStringLiteral("select pg_sleep(60)"));
        ADD_FAILURE() << "the time limit did not stop the statement";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), plat::db::kOperationCancelled) << e.description().toStdString();
    }
    c.setWatch({}, 0);
    EXPECT_EQ(scalar(c, QStringLiteral("select 'again'")), QStringLiteral("again"));
}

// A statement the server refuses leaves a healthy connection open, also inside a transaction
// the server has given up on.
TEST_F(PostgresOdbcTest, FailingStatementsLeaveALiveConnectionOpen) {
    EXPECT_THROW(c.execute(QStringLiteral("select * from no_such_table")), plat::RuntimeError);
    EXPECT_EQ(c.state(), ObjectState::Open);
    c.close();
    c.open(connectionString(QStringLiteral("kivpgkeep"), QStringLiteral("postgres")));
    c.execute(QStringLiteral("begin"));
    EXPECT_THROW(c.execute(QStringLiteral("select 1/0")), plat::RuntimeError);
    EXPECT_THROW(c.execute(QStringLiteral("select 1")), plat::RuntimeError);  // aborted
    EXPECT_EQ(c.state(), ObjectState::Open);
    c.execute(QStringLiteral("rollback"));
    EXPECT_EQ(scalar(c, QStringLiteral("select 'fine'")), QStringLiteral("fine"));
}

}  // namespace
